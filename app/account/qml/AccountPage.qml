// The signed-in user's account page: the list of sections with the sign-out and delete buttons, and the chosen
// section's body; wide (720 and more) in two columns, narrow with each section on a page of its own.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VarNo

Rectangle {
    id: page
    required property AccountScreens screens
    required property VarNoColors colors
    required property ControlLook look
    readonly property AccountPageModel model: screens.accountPage(page)
    readonly property bool wide: PageKit.isWide(width)
    property string section: "profile"
    signal said(string text)

    objectName: "account"
    color: colors.page

    function pick(name) {
        page.section = name
        if (!page.wide)
            page.StackView.view.push(sectionPage, { section: name })
    }

    Connections {
        target: page.model
        function onSaid(text) { page.said(text) }
        function onLeft() {
            if (page.StackView.view)
                page.StackView.view.pop(page.StackView.view.get(page.StackView.index - 1))
        }
    }

    ColumnLayout {
        id: wideLayout
        visible: page.wide
        x: Math.max(40, (page.width - 1040) / 2)
        y: 24
        width: page.width - 2 * x
        height: page.height - 24
        spacing: 16

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            VarNoButton {
                objectName: "page-back"
                visible: page.StackView.index > 0
                look: page.look
                kind: VarNoButton.Quiet
                text: "←"
                Accessible.name: qsTrId("back")
                onClicked: page.StackView.view.pop()
            }
            VarNoLabel {
                Layout.fillWidth: true
                look: page.look
                textStyle: Metrics.HeadlineSmall
                text: qsTrId("accountTitle")
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 24
            Flickable {
                Layout.preferredWidth: 280
                Layout.fillHeight: true
                contentHeight: leftColumn.implicitHeight + 24
                clip: true
                ColumnLayout {
                    id: leftColumn
                    width: 280
                    spacing: 16
                    AccountSectionList {
                        Layout.fillWidth: true
                        colors: page.colors
                        look: page.look
                        model: page.model
                        wide: true
                        selected: page.section
                        onPicked: name => page.pick(name)
                    }
                    AccountButtons {
                        Layout.fillWidth: true
                        look: page.look
                        colors: page.colors
                        model: page.model
                    }
                }
            }
            Flickable {
                Layout.fillWidth: true
                Layout.fillHeight: true
                contentHeight: wideBody.implicitHeight + 24
                clip: true
                ScrollBar.vertical: ScrollBar {}
                AccountProfile {
                    id: wideBody
                    width: parent.width
                    visible: page.section === "profile"
                    colors: page.colors
                    look: page.look
                    model: page.model
                }
            }
        }
    }

    PageFrame {
        anchors.fill: parent
        visible: !page.wide
        colors: page.colors
        look: page.look
        title: qsTrId("accountTitle")
        backButton: page.StackView.index > 0
        card: false
        onBackRequested: page.StackView.view.pop()

        AccountSectionList {
            Layout.fillWidth: true
            colors: page.colors
            look: page.look
            model: page.model
            wide: false
            selected: ""
            onPicked: name => page.pick(name)
        }
        actions: [
            AccountButtons {
                Layout.fillWidth: true
                look: page.look
                colors: page.colors
                model: page.model
            }
        ]
    }

    // qmllint disable unqualified
    Component {
        id: sectionPage
        PageFrame {
            property string section
            colors: page.colors
            look: page.look
            title: qsTrId("accountProfile")
            backButton: true
            card: false
            onBackRequested: StackView.view.pop()
            AccountProfile {
                Layout.fillWidth: true
                colors: page.colors
                look: page.look
                model: page.model
            }
        }
    }
    // qmllint enable unqualified
}
