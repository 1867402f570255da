// The body of one account page section: the profile, the account's devices with the asks they start, entering
// this computer without approval, or the history of such entries.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VarNo

ColumnLayout {
    id: body
    required property string section
    required property VarNoColors colors
    required property ControlLook look
    required property AccountPageModel model
    // None: the page shows no such section.
    property DeviceCards cards: null
    property RemoteAsker asker: null
    property Unattended unattended: null
    property ClipboardOnEntry clipboard: null
    property EntryNotices notices: null
    property string supportAddress: ""
    signal said(string text, int shownFor)

    spacing: 0

    AccountProfile {
        Layout.fillWidth: true
        visible: body.section === "profile"
        colors: body.colors
        look: body.look
        model: body.model
    }

    // qmllint disable unqualified
    // A loader keeps the height of the section it unloaded; an inactive one takes no room in the column.
    Loader {
        Layout.fillWidth: true
        visible: active
        active: body.section === "devices" && body.cards !== null
        sourceComponent: MyDevicesList {
            colors: body.colors
            look: body.look
            cards: body.cards
            canAsk: body.asker !== null && !body.asker.busy
            onAskOwn: (deviceId, askApproval) => body.asker.askOwn(deviceId, askApproval)
            onSaid: text => body.said(text, 0)
        }
    }

    Loader {
        Layout.fillWidth: true
        visible: active
        active: body.section === "unattended" && body.unattended !== null && body.clipboard !== null
        sourceComponent: UnattendedSection {
            colors: body.colors
            look: body.look
            unattended: body.unattended
            clipboard: body.clipboard
            supportAddress: body.supportAddress
            onSaid: text => body.said(text, 0)
        }
    }

    Loader {
        Layout.fillWidth: true
        visible: active
        active: body.section === "history" && body.notices !== null
        sourceComponent: EntryHistorySection {
            colors: body.colors
            look: body.look
            notices: body.notices
            onSaid: (text, shownFor) => body.said(text, shownFor)
        }
    }
    // qmllint enable unqualified
}
