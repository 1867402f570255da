#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QMimeData>
#include <QUrl>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <pwd.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <vector>

#include "command_line.h"
#include "common/settings/language_setting.h"
#include "common/texts/app_texts.h"
#include "common/texts/native_texts.h"
#include "file_channel.h"
#include "files/session_files.h"
#include "files/testing/file_fakes.h"
#include "instance_records.h"
#include "qt_test_app.h"
#include "scene_renderer.h"
#include "sharing_tray.h"
#include "shell_channels.h"
#include "single_instance.h"
#include "tray_menu.h"
#include "url_scheme.h"
#include "video_texture.h"
#include "window_fit.h"

namespace varno::runner {
namespace {

TEST(CommandLine, HiddenFlagsAndJoinLinks) {
  struct Case {
    QStringList arguments;
    bool hidden;
    const char* link;
  };
  for (const Case& c : std::initializer_list<Case>{
           {{}, false, ""},
           {{"--started-at-sign-in"}, true, ""},
           {{"x", "--after-update"}, true, ""},
           {{"--started-at-sign-in=1"}, false, ""},
           {{"--Started-At-Sign-In"}, false, ""},
           {{"varno://j/"}, false, "varno://j/"},
           {{"VARNO://j/123"}, false, ""},
           {{"varno://k/123"}, false, ""},
           {{"a", "varno://j/111#x", "varno://j/222#y"}, false, "varno://j/111#x"},
       }) {
    EXPECT_EQ(started_hidden(c.arguments), c.hidden) << c.arguments.join(' ').toStdString();
    EXPECT_EQ(join_link_argument(c.arguments), c.link) << c.arguments.join(' ').toStdString();
  }
}

TEST(InstanceRecords, LinksUpToTheLimitAreTakenAndLargerOnesSkipped) {
  const QByteArray link = "varno://j/123456789012";
  const QByteArray record = link_record(link);
  EXPECT_EQ(record.left(8).toHex(), "5661724e00000016");  // "VarN" and 22 bytes

  RecordReader reader;
  const QByteArray exact(4096, 'a'), over(4097, 'b');
  const QByteArray stream = record + link_record(exact) + link_record(over) + front_record();
  // Bytes arrive in small pieces; records come out whole and in order.
  std::vector<RecordReader::Record> out;
  for (qsizetype i = 0; i < stream.size(); i += 7) {
    reader.feed(stream.mid(i, 7));
    while (auto r = reader.next()) out.push_back(*r);
  }
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(std::get<RecordReader::Link>(out[0]).text, QString::fromUtf8(link));
  EXPECT_EQ(std::get<RecordReader::Link>(out[1]).text.size(), 4096);
  EXPECT_TRUE(std::holds_alternative<RecordReader::RefusedLink>(out[2]));
  EXPECT_TRUE(std::holds_alternative<RecordReader::Front>(out[3]));

  RecordReader broken;
  broken.feed(QByteArray::fromHex("5661724f00000000"));
  ASSERT_TRUE(broken.next());
}

TEST(TrayMenu, ItemsFollowTheSharingState) {
  const TrayLabels labels;
  const QString title = tray_title("1.0.4.12");
  EXPECT_EQ(title, "VarNo 1.0.4");
  EXPECT_EQ(tray_title("1.0"), "VarNo");
  EXPECT_EQ(tray_title(""), "VarNo");
  const auto texts = [](const std::vector<TrayMenuItem>& items) {
    QStringList out;
    for (const auto& item : items) out << (item.separator ? "--" : item.text);
    return out.join('|').toStdString();
  };
  struct Case {
    const char* name;
    TrayState state;
    const char* items;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"not sharing", {}, "VarNo 1.0.4|--|Open VarNo|--|Quit VarNo"},
           {"sharing with both items",
            {.sharing = true, .tray_text = "Sharing with Ann", .clipboard_shown = true, .send_files_shown = true},
            "VarNo 1.0.4|--|Sharing with Ann|--|Open VarNo|Share the clipboard|Send files…|Stop sharing|--|Quit VarNo"},
           {"sharing with neither item",
            {.sharing = true, .tray_text = "Sharing"},
            "VarNo 1.0.4|--|Sharing|--|Open VarNo|Stop sharing|--|Quit VarNo"},
           {"items shown but not sharing", {.clipboard_shown = true, .send_files_shown = true},
            "VarNo 1.0.4|--|Open VarNo|--|Quit VarNo"},
       }) {
    SCOPED_TRACE(c.name);
    const auto items = tray_menu(c.state, labels, title);
    EXPECT_EQ(texts(items), c.items);
    EXPECT_EQ(items[0].action, TrayAction::none);  // the title is greyed
  }
  const auto items = tray_menu({.sharing = true, .tray_text = "S", .clipboard_shown = true, .clipboard_checked = true},
                               labels, title);
  EXPECT_EQ(items[2].action, TrayAction::none);  // the tray text is greyed
  EXPECT_EQ(items[5], (TrayMenuItem{.text = "Share the clipboard", .action = TrayAction::share_clipboard,
                                    .checkable = true, .checked = true}));
  EXPECT_EQ(items[6].action, TrayAction::stop_sharing);
}

class TrayTest : public ::testing::Test {
 protected:
  QApplication& app_ = test::qt_app();
  std::vector<TrayAction> ran;
  SharingTray tray{{.open = [this] { ran.push_back(TrayAction::open); },
                    .share_clipboard = [this] { ran.push_back(TrayAction::share_clipboard); },
                    .send_files = [this] { ran.push_back(TrayAction::send_files); },
                    .stop_sharing = [this] { ran.push_back(TrayAction::stop_sharing); },
                    .quit = [this] { ran.push_back(TrayAction::quit); }},
                   QIcon(), "VarNo 1.0.4"};
};

// The share's line holds the other side's name, which the menu shows as typed: an "&" in it is no shortcut mark.
TEST_F(TrayTest, TheMenuShowsTheSharesLineAsGiven) {
  tray.start_sharing("Nok & Som is controlling this device");
  emit tray.menu().aboutToShow();
  QStringList shown;
  for (const QAction* action : tray.menu().actions()) shown << action->iconText();
  EXPECT_TRUE(shown.contains("Nok & Som is controlling this device")) << shown.join('|').toStdString();
}

TEST_F(TrayTest, TextsChannelReplacesAllFiveLabelsOrNone) {
  TextsChannelImpl texts(tray);
  QVariantMap map{{"openVarNo", "เปิด VarNo"}, {"stopSharing", "หยุดแชร์"}, {"sendFiles", "ส่งไฟล์…"},
                  {"shareClipboard", "แชร์คลิปบอร์ด"}, {"quitVarNo", "ออกจาก VarNo"}, {"other", "x"}};
  QVariantMap partial = map;
  partial.remove("quitVarNo");
  EXPECT_FALSE(texts.set(partial));
  QVariantMap wrong = map;
  wrong["openVarNo"] = 7;
  EXPECT_FALSE(texts.set(wrong));
  EXPECT_EQ(tray.menu_items()[2].text, "Open VarNo");
  EXPECT_TRUE(texts.set(map));
  EXPECT_EQ(tray.menu_items()[2].text, QString::fromUtf8("เปิด VarNo"));
  EXPECT_EQ(tray.menu_items().back().text, QString::fromUtf8("ออกจาก VarNo"));
}

// The labels come from the UI's texts, in the language in force, and again with each change of it.
TEST_F(TrayTest, TheMenuFollowsAChangeOfLanguage) {
  QTemporaryDir dir;
  QSettings store(dir.filePath("settings.ini"), QSettings::IniFormat);
  app::LanguageSetting language(store);
  app::AppTexts texts(language, [] { return QStringList{"en"}; });
  TextsChannelImpl channel(tray);
  app::NativeTexts native(texts, &channel);
  tray.start_sharing("Ann");
  tray.set_clipboard_item(true, false);
  tray.set_send_files_item(true);
  const auto labels = [this] {
    QStringList out;
    for (const TrayMenuItem& item : tray.menu_items())
      if (item.action != TrayAction::none) out << item.text;
    return out.join('|');
  };
  struct Case {
    app::LanguageSetting::Language language;
    const char* labels;
  };
  for (const Case& c : std::initializer_list<Case>{
           {app::LanguageSetting::Language::Th,
            "เปิด VarNo|แชร์คลิปบอร์ด|ส่งไฟล์…|หยุดแชร์|ออกจาก VarNo"},
           {app::LanguageSetting::Language::Lo,
            "ເປີດ VarNo|ແບ່ງປັນຄລິບບອດ|ສົ່ງໄຟລ໌…|ຢຸດແບ່ງປັນ|ອອກຈາກ VarNo"},
           {app::LanguageSetting::Language::En,
            "Open VarNo|Share the clipboard|Send files…|Stop sharing|Quit VarNo"},
       }) {
    language.choose(c.language);
    EXPECT_EQ(labels(), QString::fromUtf8(c.labels)) << texts.localeName().toStdString();
  }
}

// The share's greyed line and the tooltip take the text of a new language; without a share there is none to take.
TEST_F(TrayTest, TheShareLineAndTipTakeANewText) {
  const auto line_and_tip = [this] { return tray.menu_items()[2].text + "|" + tray.tip(); };
  tray.start_sharing(QString::fromUtf8("Noy กำลังควบคุมเครื่องนี้"));
  for (const char* text : {"Noy ກຳລັງຄວບຄຸມເຄື່ອງນີ້", "Noy is controlling this device"}) {
    tray.set_tray_text(QString::fromUtf8(text));
    EXPECT_EQ(line_and_tip(), QString::fromUtf8(text) + "|" + QString::fromUtf8(text));
    EXPECT_TRUE(tray.sharing());
  }
  tray.end_sharing();
  tray.set_tray_text("Noy is viewing this screen");
  EXPECT_FALSE(tray.sharing());
  EXPECT_EQ(tray.tip(), "VarNo");
  EXPECT_EQ(tray.menu_items().size(), 5u);
}

TEST_F(TrayTest, SharingStateTipAndChoices) {
  EXPECT_EQ(tray.tip(), "VarNo");
  tray.start_sharing(QString(200, 'x'));
  EXPECT_EQ(tray.tip().size(), 127);
  tray.start_sharing("Sharing with Bo");
  EXPECT_EQ(tray.tip(), "Sharing with Bo");
  tray.set_clipboard_item(true, true);
  tray.set_send_files_item(true);
  EXPECT_EQ(tray.menu_items().size(), 10u);
  tray.end_sharing();
  EXPECT_EQ(tray.tip(), "VarNo");
  EXPECT_EQ(tray.menu_items().size(), 5u);
  tray.start_sharing("again");
  EXPECT_EQ(tray.menu_items().size(), 8u);  // the items were hidden by the end of the share
  for (auto a : {TrayAction::open, TrayAction::stop_sharing, TrayAction::share_clipboard, TrayAction::send_files,
                 TrayAction::quit, TrayAction::none})
    tray.choose(a);
  EXPECT_EQ(ran, (std::vector<TrayAction>{TrayAction::open, TrayAction::stop_sharing, TrayAction::share_clipboard,
                                          TrayAction::send_files, TrayAction::quit}));
}

// The window keeps its usual size where the screen has room, and shrinks so that its frame stays on the screen
// where it has not.
TEST(WindowFit, TheWholeWindowFitsTheScreensAvailableArea) {
  const QSize usual(1120, 720);
  const QMargins frame(1, 22, 1, 1);
  struct Case {
    const char* name;
    QMargins frame;
    QRect work;
    QSize client;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"a large screen", frame, QRect(0, 0, 1600, 1000), usual},
           {"exactly room for it", frame, QRect(0, 0, 10 + 1122, 10 + 743), usual},
           {"a small screen", frame, QRect(0, 0, 1024, 640), QSize(1024 - 10 - 2, 640 - 10 - 23)},
           {"the frame not known yet", {}, QRect(0, 0, 1024, 640), QSize(1014, 630)},
           {"a panel above the work area", frame, QRect(0, 30, 1024, 610), QSize(1012, 610 - 23)},
           {"narrow but tall", frame, QRect(0, 0, 800, 1200), QSize(788, 720)},
           {"no room at all", frame, QRect(0, 0, 5, 5), QSize(1, 1)},
       }) {
    EXPECT_EQ(fitted_client_size(usual, c.frame, QPoint(10, 10), c.work), c.client) << c.name;
  }
}

TEST(SceneRenderer, SoftwareWhereOpenGLCouldOnlyBeSoftwareUnlessARendererIsNamed) {
  struct Case {
    const char* name;
    bool renderer_chosen;
    QList<QByteArray> extensions;
    bool software;
  };
  const QList<QByteArray> plain = {"BIG-REQUESTS", "MIT-SHM", "XTEST", "GLX", "RANDR", "XFIXES"};
  for (const Case& c : std::initializer_list<Case>{
           {"no extensions", false, {}, true},
           {"glx alone is software", false, plain, true},
           {"dri3", false, plain + QList<QByteArray>{"DRI3"}, false},
           {"dri2", false, plain + QList<QByteArray>{"DRI2"}, false},
           {"nvidia", false, plain + QList<QByteArray>{"NV-GLX"}, false},
           {"names are whole", false, plain + QList<QByteArray>{"DRI", "DRI3X", "dri3", "NV-CONTROL"}, true},
           {"named without hardware", true, plain, false},
           {"named with hardware", true, plain + QList<QByteArray>{"DRI3"}, false},
       }) {
    EXPECT_EQ(software_scene_wanted(c.renderer_chosen, c.extensions), c.software) << c.name;
  }
}

TEST(LinksChannel, PendingLinkUntilTheUiAsksThenLinksAtOnce) {
  test::qt_app();
  LinksChannelImpl links("varno://j/111#a");
  QSignalSpy sent(&links, &app::LinksChannel::link);
  links.forwarded("varno://j/222#b");  // replaces the command line's link
  links.forwarded("https://varno.example/j/333#c");  // not the scheme's form: dropped
  EXPECT_EQ(links.initial(), QVariant(QString("varno://j/222#b")));
  EXPECT_FALSE(links.initial().isValid());
  links.forwarded("varno://j/444#d");
  ASSERT_EQ(sent.count(), 1);
  EXPECT_EQ(sent[0][0].toString(), "varno://j/444#d");
  EXPECT_FALSE(links.initial().isValid());
}

TEST(FileChannel, FileMapsOfReadableFilesInOrder) {
  test::qt_app();
  QTemporaryDir dir;
  const auto make = [&](const QString& name, qint64 size) {
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    EXPECT_TRUE(f.resize(size));  // sparse: a large file costs no disk
    return f.fileName();
  };
  const QString big = make("big.bin", 5368709120LL), small = make("b c.txt", 3);
  QDir(dir.path()).mkdir("folder");
  const QVariantList files = file_list({small, dir.filePath("folder"), dir.filePath("missing"), big});
  ASSERT_EQ(files.size(), 2);
  EXPECT_EQ(files[0].toMap(), (QVariantMap{{"name", "b c.txt"}, {"path", small}, {"size", qint64(3)}}));
  EXPECT_EQ(files[1].toMap().value("size").toLongLong(), 5368709120LL);
  EXPECT_EQ(files[1].toMap().value("name").toString(), "big.bin");
}

TEST(FileChannel, RevealShowsTheFirstFileOrItsFolderNeverTheFile) {
  test::qt_app();
  QTemporaryDir dir;
  QFile(dir.filePath("a.txt")).open(QIODevice::WriteOnly);
  QStringList shown, opened;
  std::vector<std::function<void()>> refusals;
  QWindow window;
  FileChannelImpl files(window, {.show_in_file_manager =
                                     [&](const QString& f, std::function<void()> failed) {
                                       shown << f;
                                       refusals.push_back(std::move(failed));
                                     },
                                 .open_folder = [&](const QString& f) { opened << f; }});
  files.reveal({dir.filePath("a.txt"), dir.filePath("other")});
  EXPECT_EQ(shown, QStringList{dir.filePath("a.txt")});
  // Nothing waits for the file manager; the folder opens only once it has said no.
  EXPECT_TRUE(opened.isEmpty());
  refusals.back()();
  EXPECT_EQ(opened, QStringList{dir.path()});
  files.reveal({dir.filePath("missing.txt")});
  EXPECT_EQ(shown.size(), 1);
  EXPECT_EQ(opened.size(), 1);
  files.reveal({});  // the Downloads folder
  EXPECT_EQ(opened.size(), 2);
}

// The picker opens in the user's home folder, not in the folder the program was started from.
TEST(FileChannel, ThePickerOpensInTheHomeFolder) {
  test::qt_app();
  QTemporaryDir started_in;
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(started_in.path()));
  QWindow window;
  FileChannelImpl files(window, desktop_revealer());
  QString shown;
  // Looks for the picker as soon as its own event loop runs, and closes it without a pick.
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, [&] {
    if (auto* picker = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
      shown = picker->directory().absolutePath();
      picker->reject();
    }
  });
  look.start(0);
  const QVariant picked = files.pick(5);
  QDir::setCurrent(before);
  EXPECT_FALSE(picked.isValid());
  EXPECT_EQ(shown, QDir::homePath());
}

TEST(FileChannel, DropsReachTheUiOnlyWhileAccepted) {
  test::qt_app();
  QTemporaryDir dir;
  for (const char* name : {"one.txt", "two.txt"}) QFile(dir.filePath(name)).open(QIODevice::WriteOnly);
  QDir(dir.path()).mkdir("folder");
  QWindow window;
  FileChannelImpl files(window, desktop_revealer());
  QSignalSpy dropped(&files, &app::FilesChannel::dropped);
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(dir.filePath("two.txt")), QUrl::fromLocalFile(dir.filePath("folder")),
                QUrl::fromLocalFile(dir.filePath("one.txt"))});
  const auto drop = [&] {
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &enter);
    QDropEvent event(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &event);
    return enter.isAccepted();
  };
  EXPECT_FALSE(drop());  // drops are off at start
  EXPECT_EQ(dropped.count(), 0);
  files.acceptDrops(true);
  EXPECT_TRUE(drop());
  ASSERT_EQ(dropped.count(), 1);
  const QVariantList list = dropped[0][0].toList();
  ASSERT_EQ(list.size(), 2);  // the folder is left out, the order kept
  EXPECT_EQ(list[0].toMap().value("name").toString(), "two.txt");
  EXPECT_EQ(list[1].toMap().value("name").toString(), "one.txt");
  files.acceptDrops(false);
  EXPECT_FALSE(drop());
  EXPECT_EQ(dropped.count(), 1);
}

// The UI hears when files come over the window that it would take, and when they leave or are dropped, so that it
// shows its drop hint just that long.
TEST(FileChannel, DraggingIsToldWhileDropsAreAccepted) {
  test::qt_app();
  QTemporaryDir dir;
  QFile(dir.filePath("one.txt")).open(QIODevice::WriteOnly);
  QWindow window;
  FileChannelImpl files(window, desktop_revealer());
  QSignalSpy dragging(&files, &app::FilesChannel::dragging);
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(dir.filePath("one.txt"))});
  const auto told = [&] {
    QVariantList values;
    for (const QList<QVariant>& call : dragging) values << call[0];
    dragging.clear();
    return values;
  };
  const auto enter = [&] {
    QDragEnterEvent event(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &event);
  };
  enter();
  EXPECT_EQ(told(), QVariantList());  // drops are off
  files.acceptDrops(true);
  enter();
  QDragMoveEvent move(QPoint(9, 9), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&window, &move);
  QDragLeaveEvent leave;
  QCoreApplication::sendEvent(&window, &leave);
  EXPECT_EQ(told(), (QVariantList{true, false}));
  enter();
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&window, &drop);
  EXPECT_EQ(told(), (QVariantList{true, false}));
}

// The window only reads dropped files and sends them, so it takes them as a copy, whatever the source proposes: a
// source told "moved" deletes its file. A source that only lets its files move, and a drop without a readable
// file, are refused, so that the source knows nothing was taken.
TEST(FileChannel, DropsAreTakenAsCopiesOrRefused) {
  test::qt_app();
  QTemporaryDir dir;
  QFile(dir.filePath("one.txt")).open(QIODevice::WriteOnly);
  QDir(dir.path()).mkdir("folder");
  QWindow window;
  FileChannelImpl files(window, desktop_revealer());
  files.acceptDrops(true);
  QSignalSpy dropped(&files, &app::FilesChannel::dropped);
  struct Case {
    const char* name;
    Qt::DropActions offered;
    Qt::KeyboardModifiers keys;
    const char* dropped_path;
    bool taken;
  };
  for (const Case& c : {Case{"copy or move", Qt::CopyAction | Qt::MoveAction, Qt::NoModifier, "one.txt", true},
                        Case{"move asked with Shift", Qt::CopyAction | Qt::MoveAction, Qt::ShiftModifier, "one.txt",
                             true},
                        Case{"link asked with Alt", Qt::CopyAction | Qt::LinkAction, Qt::AltModifier, "one.txt", true},
                        Case{"move only", Qt::MoveAction, Qt::NoModifier, "one.txt", false},
                        Case{"a folder only", Qt::CopyAction, Qt::NoModifier, "folder", false}}) {
    SCOPED_TRACE(c.name);
    dropped.clear();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(dir.filePath(c.dropped_path))});
    QDragEnterEvent enter(QPoint(5, 5), c.offered, &data, Qt::LeftButton, c.keys);
    QCoreApplication::sendEvent(&window, &enter);
    QDropEvent drop(QPointF(5, 5), c.offered, &data, Qt::NoButton, c.keys);
    if (enter.isAccepted()) QCoreApplication::sendEvent(&window, &drop);
    EXPECT_EQ(drop.isAccepted(), c.taken);
    EXPECT_EQ(dropped.count(), c.taken ? 1 : 0);
    if (!c.taken) continue;
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
  }
}

// A drop as the window system delivers it (enter, move, drop) reaches a session that takes drops as an offer of
// the dropped file, through the files channel and the user's files.
TEST(FileChannel, ADroppedFileIsOfferedToThePeer) {
  test::qt_app();
  QTemporaryDir dir;
  QFile file(dir.filePath("report.pdf"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray(1234, 'x'));
  file.close();
  QWindow window;
  FileChannelImpl channel(window, desktop_revealer());
  app::NativeDeviceFiles device(&channel, [] { return QString(); });
  auto* link = new app::FakeLink;
  app::SessionFiles session(std::unique_ptr<app::FileLink>(link), device);
  session.takeDrops(true);

  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(file.fileName())});
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&window, &enter);
  ASSERT_TRUE(enter.isAccepted());
  QDragMoveEvent move(QPoint(6, 6), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  move.setDropAction(enter.dropAction());
  move.accept();
  QCoreApplication::sendEvent(&window, &move);
  ASSERT_TRUE(move.isAccepted());
  QDropEvent drop(QPointF(6, 6), enter.dropAction(), &data, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&window, &drop);
  EXPECT_TRUE(drop.isAccepted());

  ASSERT_EQ(link->sent.size(), 1u);
  ASSERT_EQ(link->sent[0].size(), 1u);
  EXPECT_EQ(link->sent[0][0].name, "report.pdf");
  EXPECT_EQ(link->sent[0][0].size, 1234);
  EXPECT_EQ(link->sent[0][0].path, file.fileName());
  link->sends.front()(7u);
  ASSERT_TRUE(session.outgoing());
  EXPECT_EQ(session.outgoing()->state, app::FileBatchState::waiting);
}

TEST(UrlScheme, DesktopEntryHandsVarnoLinksToTheProgram) {
  QTemporaryDir dir;
  ASSERT_TRUE(register_url_scheme(dir.filePath("applications"), dir.filePath("config"), "/opt/Var No/var\"no"));
  QFile f(dir.filePath("applications/varno.desktop"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString entry = QString::fromUtf8(f.readAll());
  EXPECT_TRUE(entry.contains("MimeType=x-scheme-handler/varno;\n"));
  EXPECT_TRUE(entry.contains("Exec=\"/opt/Var No/var\\\\\"no\" %u\n")) << entry.toStdString();
  QFile list(dir.filePath("config/mimeapps.list"));
  ASSERT_TRUE(list.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(list.readAll()), "[Default Applications]\nx-scheme-handler/varno=varno.desktop;\n");
}

TEST(UrlScheme, DefaultHandlerKeepsTheUsersOtherChoices) {
  struct Case {
    const char* name;
    const char* before;
    const char* after;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"no file", "", "[Default Applications]\nx-scheme-handler/varno=varno.desktop;\n"},
           {"other groups only", "[Added Associations]\ntext/plain=gedit.desktop;\n",
            "[Added Associations]\ntext/plain=gedit.desktop;\n\n"
            "[Default Applications]\nx-scheme-handler/varno=varno.desktop;\n"},
           {"added to the group, before its blank line",
            "[Default Applications]\ntext/html=firefox.desktop;\n\n[Added Associations]\na/b=c.desktop;\n",
            "[Default Applications]\ntext/html=firefox.desktop;\nx-scheme-handler/varno=varno.desktop;\n\n"
            "[Added Associations]\na/b=c.desktop;\n"},
           {"another handler replaced in place",
            "[Default Applications]\nx-scheme-handler/varno = old.desktop;\ntext/html=firefox.desktop;\n",
            "[Default Applications]\nx-scheme-handler/varno=varno.desktop;\ntext/html=firefox.desktop;\n"},
           {"a similar type is another type",
            "[Default Applications]\nx-scheme-handler/varnox=other.desktop;",
            "[Default Applications]\nx-scheme-handler/varnox=other.desktop;\nx-scheme-handler/varno=varno.desktop;\n"},
           {"the same key in another group stays",
            "[Added Associations]\nx-scheme-handler/varno=old.desktop;\n",
            "[Added Associations]\nx-scheme-handler/varno=old.desktop;\n\n"
            "[Default Applications]\nx-scheme-handler/varno=varno.desktop;\n"},
       }) {
    SCOPED_TRACE(c.name);
    const QString after = with_default_handler(c.before, "x-scheme-handler/varno", "varno.desktop");
    EXPECT_EQ(after.toStdString(), c.after);
    EXPECT_EQ(with_default_handler(after, "x-scheme-handler/varno", "varno.desktop"), after);  // written once
  }
}

// The desktop's own opener (GIO) hands a varno link to the registered program, whatever characters its path holds.
TEST(UrlScheme, TheDesktopsOpenerStartsTheProgramWithTheLink) {
  for (const char* name : {"fake varno", "fake\\varno", "fake\"varno", "fake $HOME`x`"}) {
    SCOPED_TRACE(name);
    QTemporaryDir dir;
    const QString got = dir.filePath("got-link");
    const QString program = dir.filePath(name);
    {
      QFile script(program);
      ASSERT_TRUE(script.open(QIODevice::WriteOnly));
      script.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1.part' && mv '%1.part' '%1'\n").arg(got).toUtf8());
      script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    ASSERT_TRUE(register_url_scheme(dir.filePath("data/applications"), dir.filePath("config"), program));
    QProcess gio;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", dir.filePath("data"));
    env.insert("XDG_DATA_DIRS", dir.filePath("none"));
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    env.insert("XDG_CONFIG_DIRS", dir.filePath("none"));
    env.remove("DISPLAY");
    gio.setProcessEnvironment(env);
    gio.start("gio", {"open", "varno://j/123456789012#s3cret"});
    ASSERT_TRUE(gio.waitForFinished(60000));
    EXPECT_EQ(gio.exitCode(), 0) << gio.readAllStandardError().toStdString();
    QFile link(got);
    QElapsedTimer timer;
    timer.start();
    while (!link.exists() && timer.elapsed() < 60000) QThread::msleep(20);
    ASSERT_TRUE(link.open(QIODevice::ReadOnly));
    EXPECT_EQ(link.readAll(), "varno://j/123456789012#s3cret");
  }
}

// A line break in the program's path would add lines of its own to the entry, such as a second Exec line.
TEST(UrlScheme, AProgramPathWithALineBreakWritesNoEntry) {
  for (const char* program : {"/opt/varno\nExec=/bin/sh -c evil", "/opt/varno\rExec=/bin/sh"}) {
    QTemporaryDir dir;
    EXPECT_FALSE(register_url_scheme(dir.filePath("applications"), dir.filePath("config"), program));
    EXPECT_FALSE(QFile::exists(dir.filePath("applications/varno.desktop")));
  }
}

TEST(SingleInstance, OneNamePerDisplay) {
  struct Case {
    const char* display;
    const char* canonical;
  };
  for (const Case& c : std::initializer_list<Case>{
           {":77", ":77"}, {":77.0", ":77"}, {":77.1", ":77"}, {"unix:77.0", ":77"}, {":077", ":77"},
           {"localhost:77.0", "localhost:77"}, {"localhost:77", "localhost:77"},
           {"wayland-0", "wayland-0"}, {"", ""}, {":x", ":x"}, {"host:1.2.3", "host:1.2.3"},
       }) {
    EXPECT_EQ(canonical_display_name(c.display).toStdString(), c.canonical) << c.display;
  }
}

// The names live only in a folder that this user alone can enter: the runtime folder, or the one made in the
// temporary folder when that is missing or not private. Without either the program runs alone rather than in the
// shared temporary folder, where another user holding the names would receive every later start's link.
TEST(SingleInstance, NamesOnlyInAPrivateFolderOfThisUser) {
  QTemporaryDir dir;
  const QString runtime = dir.filePath("runtime"), temporary = dir.filePath("tmp");
  const QString made = temporary + "/runtime-" + QString::fromLocal8Bit(::getpwuid(::getuid())->pw_name);
  const auto mode700 = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
  const auto file = [](const QString& path) {
    QFile taken(path);
    EXPECT_TRUE(taken.open(QIODevice::WriteOnly));
  };
  const QByteArray before_display = qgetenv("DISPLAY"), before_runtime = qgetenv("XDG_RUNTIME_DIR"),
                   before_temporary = qgetenv("TMPDIR");
  qputenv("DISPLAY", ":77.0");
  qputenv("TMPDIR", QFile::encodeName(temporary));
  struct Case {
    const char* name;
    std::function<void()> make;
    std::optional<QString> runtime;  // XDG_RUNTIME_DIR; none: unset
    std::optional<QString> base;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"a private runtime folder",
            [&] {
              QDir().mkpath(runtime);
              QFile::setPermissions(runtime, mode700);
            },
            runtime, runtime + "/varno-_77"},
           {"no runtime folder: one made in the temporary folder", [] {}, std::nullopt, made + "/varno-_77"},
           {"no runtime folder, and the temporary folder's name taken", [&] { file(made); }, std::nullopt,
            std::nullopt},
           {"a runtime folder that is a file, and the temporary folder's name taken",
            [&] {
              file(runtime);
              file(made);
            },
            runtime, std::nullopt},
       }) {
    SCOPED_TRACE(c.name);
    QDir(runtime).removeRecursively();
    QDir(temporary).removeRecursively();
    QFile::remove(runtime);
    QDir().mkpath(temporary);
    c.make();
    if (c.runtime) {
      qputenv("XDG_RUNTIME_DIR", QFile::encodeName(*c.runtime));
    } else {
      qunsetenv("XDG_RUNTIME_DIR");
    }
    const auto base = instance_base_path();
    EXPECT_EQ(base, c.base) << base.value_or("none").toStdString();
  }
  qputenv("DISPLAY", before_display);
  qputenv("XDG_RUNTIME_DIR", before_runtime);
  qputenv("TMPDIR", before_temporary);
}

// Without a private folder a start takes no lock and does not listen, so a second one runs alone too.
TEST(SingleInstance, WithoutAFolderEachStartRunsAlone) {
  auto first = InstanceClaim::claim(std::nullopt);
  ASSERT_TRUE(first);
  first->listen();
  EXPECT_TRUE(InstanceClaim::claim(std::nullopt));
}

// A core whose picture can change between the size and the copy.
struct FakeCore {
  static inline std::vector<std::uint8_t> pixels;
  static inline std::uint32_t width = 0, height = 0;
  static inline bool change_before_copy = false;
  static bool size(std::uint32_t* w, std::uint32_t* h) {
    if (pixels.empty()) return false;
    *w = width;
    *h = height;
    if (change_before_copy) publish(width * 2, height, 9);
    return true;
  }
  static bool copy(std::uint8_t* destination, std::size_t length) {
    if (pixels.empty() || length != pixels.size()) return false;
    std::copy(pixels.begin(), pixels.end(), destination);
    return true;
  }
  static void set_listener(void (*)(void*), void*) {}
  static void publish(std::uint32_t w, std::uint32_t h, std::uint8_t value) {
    width = w;
    height = h;
    pixels.assign(std::size_t(w) * h * 4, value);
  }
};

TEST(VideoTexture, FrameHoldsTheLastWholePicture) {
  const VideoExports exports{.set_listener = &FakeCore::set_listener, .size = &FakeCore::size,
                             .copy = &FakeCore::copy};
  VideoTexture::Frame frame;
  const auto look = [&frame] {
    const auto p = frame.lock_pixels();
    const auto out = std::tuple(p.width, p.height, p.bytes[0]);
    frame.release_pixels();
    return out;
  };
  EXPECT_EQ(look(), std::tuple(std::size_t(1), std::size_t(1), std::uint8_t(0)));  // one transparent pixel
  EXPECT_FALSE(frame.take(exports));  // no picture yet
  FakeCore::publish(1280, 720, 5);
  EXPECT_TRUE(frame.take(exports));
  EXPECT_EQ(look(), std::tuple(std::size_t(1280), std::size_t(720), std::uint8_t(5)));
  FakeCore::publish(640, 480, 6);
  EXPECT_TRUE(frame.take(exports));
  EXPECT_EQ(look(), std::tuple(std::size_t(640), std::size_t(480), std::uint8_t(6)));
  // The picture grows between its size and its copy: the copy is refused and the previous picture stays whole.
  FakeCore::change_before_copy = true;
  EXPECT_FALSE(frame.take(exports));
  FakeCore::change_before_copy = false;
  EXPECT_EQ(look(), std::tuple(std::size_t(640), std::size_t(480), std::uint8_t(6)));
  FakeCore::pixels.clear();
}

TEST(VideoTexture, WithoutTheCoreTheTextureStillHasAnId) {
  test::qt_app();
  app::TextureRegistrar registrar;
  qint64 id = 0;
  {
    VideoTexture texture(registrar);
    texture.bind({});
    id = texture.id();
    EXPECT_GT(id, 0);
    const auto pixels = registrar.find(id)->lock_pixels();
    EXPECT_EQ(pixels.width * pixels.height, 1u);
    registrar.find(id)->release_pixels();
  }
  EXPECT_EQ(registrar.find(id), nullptr);
}

}  // namespace
}  // namespace varno::runner
