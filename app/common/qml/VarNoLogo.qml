// The product mark, still.
import QtQuick
import VarNo

LoadingMark {
    width: 34
    height: 34
    kind: LoadingMark.Person
    still: true
    Accessible.ignored: true
}
