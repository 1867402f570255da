// A session's file cards: the offer with its answers, a batch's status and progress, and received files shown
// in their folder; the peer's names are shown as written, never as markup.
import QtQuick
import QtTest
import VarNo
import VarNoTest

Item {
    id: stage
    width: 420
    height: 600

    Component {
        id: panelMaker
        FilePanel {
            width: 420
            colors: TestTheme.colors
            look: TestTheme.look
        }
    }
    Component {
        id: spyMaker
        SignalSpy {}
    }

    TestCase {
        name: "FilesFilePanel"
        when: windowShown

        function test_anOfferShowsItsFilesAsWritten() {
            const files = TestTools.files()
            const panel = createTemporaryObject(panelMaker, stage, { files: files })
            TestTools.offer(["<b>bold</b>.txt", "notes.md", "photo.jpg"], 512)
            const offer = TestItems.byKey(panel, "file-offer")
            verify(offer.visible)
            compare(offer.batch.title, "Wants to send you 3 files · 1.5 KB")
            compare(offer.batch.names, ["<b>bold</b>.txt", "notes.md", "photo.jpg"])
            compare(files.saveNote, "Files will go to the Downloads folder and will not open by themselves")
            const name = TestItems.byKey(offer, "file-offer-name-0")
            compare(name.textFormat, Text.PlainText)
            compare(name.text, "<b>bold</b>.txt")
            compare(TestItems.byKey(offer, "file-offer-name-2").text, "photo.jpg")
        }

        function test_aDoubleTapOnAcceptAcceptsOnce() {
            const files = TestTools.files()
            const panel = createTemporaryObject(panelMaker, stage, { files: files })
            TestTools.offer(["a.bin"], 0)
            waitForRendering(panel)
            const accept = TestItems.byKey(panel, "file-offer-accept")
            mouseClick(accept)
            mouseClick(accept)
            compare(TestTools.accepted(), 1)
            const card = TestItems.byKey(panel, "incoming-files")
            verify(card.visible)
            verify(!TestItems.byKey(panel, "file-offer").visible)
            TestTools.progress(true, 0)
            compare(TestItems.byKey(panel, "incoming-files-status").text, "Receiving 1 file · 100%")
            verify(TestItems.byKey(panel, "incoming-files-cancel").visible)
        }

        function test_noDownloadsFolderDeclinesAndSaysSo() {
            const files = TestTools.files()
            const panel = createTemporaryObject(panelMaker, stage, { files: files })
            const told = createTemporaryObject(spyMaker, stage, { target: files, signalName: "told" })
            TestTools.offer(["a.txt"], 10)
            TestTools.noDownloads()
            waitForRendering(panel)
            mouseClick(TestItems.byKey(panel, "file-offer-accept"))
            compare(told.signalArguments[0][0], "The Downloads folder cannot be made, so the files were declined")
            verify(!TestItems.byKey(panel, "file-offer").visible)
            verify(!TestItems.byKey(panel, "incoming-files").visible)
        }

        function test_receivedFilesAreShownInTheirFolder() {
            const files = TestTools.files()
            const panel = createTemporaryObject(panelMaker, stage, { files: files })
            TestTools.offer(["a.txt", "b.txt"], 10)
            waitForRendering(panel)
            mouseClick(TestItems.byKey(panel, "file-offer-accept"))
            TestTools.received(["/home/ann/Downloads/a.txt", "/home/ann/Downloads/b (1).txt"])
            compare(TestItems.byKey(panel, "incoming-files-status").text, "Received 2 files")
            waitForRendering(panel)
            const reveal = TestItems.byKey(panel, "incoming-files-reveal")
            verify(reveal.visible)
            mouseClick(reveal)
            compare(TestTools.revealed(), ["/home/ann/Downloads/a.txt", "/home/ann/Downloads/b (1).txt"])
            waitForRendering(panel)
            mouseClick(TestItems.byKey(panel, "incoming-files-close"))
            verify(!TestItems.byKey(panel, "incoming-files").visible)
        }

        // The close mark is drawn in the card's own text colour, light on the dark card over the picture.
        function test_theCloseMarkTakesTheCardsTextColour_data() {
            return [{ tag: "light", dark: false, colour: TestTheme.colors.ink },
                    { tag: "dark", dark: true, colour: Qt.color("white") }]
        }

        function test_theCloseMarkTakesTheCardsTextColour(data) {
            const files = TestTools.files()
            const panel = createTemporaryObject(panelMaker, stage, { files: files, dark: data.dark })
            TestTools.sendFiles(files, 1)
            TestTools.declined(1)
            const close = TestItems.byKey(panel, "outgoing-files-close")
            verify(close.visible)
            verify(Qt.colorEqual(close.contentItem.color, data.colour), String(close.contentItem.color))
        }

        function test_anOutgoingBatchDeclinedForSpace() {
            const files = TestTools.files()
            const panel = createTemporaryObject(panelMaker, stage, { files: files })
            TestTools.sendFiles(files, 2)
            compare(TestItems.byKey(panel, "outgoing-files-status").text, "Waiting for the other side to accept 2 files…")
            TestTools.declined(1)
            compare(TestItems.byKey(panel, "outgoing-files-status").text, "Not enough space on the other device")
            verify(!TestItems.byKey(panel, "outgoing-files-cancel").visible)
            verify(TestItems.byKey(panel, "outgoing-files-close").visible)
            verify(!TestItems.byKey(panel, "incoming-files-reveal").visible)
        }
    }
}
