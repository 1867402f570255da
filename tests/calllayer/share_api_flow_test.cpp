// A sharer and a viewer in one process, each driving libvarno_bridge.so as built only through the UI's half,
// against the test signalling server on 127.0.0.1: registering, join codes and links, the request and its
// decision, the running session and its ends.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "share_flow_support.h"
#include "x11_test_client.h"

// The loaded core's runtime threads are still running at exit with dynamic TLS of the library, which
// LeakSanitizer's tracer cannot walk on this glibc (it crashes); leaks are therefore not checked in this program.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace varno::app {
namespace {

using test_share::failure_of;
using test_share::Pending;
using F = api::ShareFailure;

using ShareFlow = test_share::ShareFlowFixture;

// The threads of this process that carry the name.
int threads_named(const std::string& name) {
  int count = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::string comm;
    std::getline(std::ifstream(task.path() / "comm"), comm);
    if (comm == name) ++count;
  }
  return count;
}

TEST_F(ShareFlow, JoinByCodeApproveAndStopFromTheSharer) {
  auto share = start_share();
  const auto link = share.link();
  ASSERT_TRUE(link);
  EXPECT_TRUE(link->starts_with("https://varno.example/j/")) << *link;
  const auto left = share.secondsLeft();
  ASSERT_TRUE(left && left->has_value());
  EXPECT_LE(**left, 600u);

  Pending<api::PeerInfo, F> request;
  share.waitForRequest(request.done());
  Pending<std::string, F> code;
  share.requestCode(code.done());
  const auto c = code.get(loop_);
  ASSERT_TRUE(c);
  ASSERT_EQ(c->size(), 12u);

  // White space typed into a code is ignored.
  auto join = start_join(" " + c->substr(0, 3) + " " + c->substr(3) + " ");
  ASSERT_TRUE(join);
  EXPECT_EQ(join->sharer()->typed_name, "Somchai");
  EXPECT_FALSE(join->joinId()->empty());
  EXPECT_EQ(join->videoStats()->path, api::ConnectionPath::unknown);
  EXPECT_EQ(join->displays()->displays.size(), 0u);

  Pending<bool, F> access;
  join->requestAccess(test_share::viewer_me(), access.done());
  const auto requester = request.get(loop_);
  ASSERT_TRUE(requester);
  EXPECT_EQ(requester->typed_name, "Noy");
  EXPECT_FALSE(*share.wantsUnlock());

  Pending<api::ConnectionPath, F> approved;
  share.approve(false, false, approved.done());
  ASSERT_TRUE(approved.get(loop_));
  const auto granted = access.get(loop_);
  ASSERT_TRUE(granted);
  EXPECT_FALSE(*granted) << "viewing only";
  EXPECT_EQ(join->videoStats()->path, api::ConnectionPath::direct);

  // The viewer's first picture reaches its screen, and the sharer hears of it.
  Pending<void, F> first_frame;
  share.waitForFirstFrame(first_frame.done());
  EXPECT_TRUE(first_frame.get(loop_));
  // The decoder may still be at work: look again until a picture is there.
  auto picture = join->pictureCopy(0);
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!(picture && picture->has_value()) && std::chrono::steady_clock::now() < limit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    picture = join->pictureCopy(0);
  }
  ASSERT_TRUE(picture && picture->has_value());
  EXPECT_EQ((*picture)->width, 640u);
  EXPECT_EQ((*picture)->height, 480u);
  EXPECT_GT(join->videoStats()->frames_received, 0u);

  // The sharer's stop ends the session: the viewer sees an ordinary end.
  Pending<void, F> viewer_end;
  join->waitUntilEnded(viewer_end.done());
  Pending<void, F> stopped;
  share.stop(stopped.done());
  EXPECT_TRUE(stopped.get(loop_));
  EXPECT_TRUE(viewer_end.get(loop_));

  // Nothing is left: a second stop sends nothing and succeeds, a wait is out of turn.
  Pending<void, F> again;
  share.stop(again.done());
  EXPECT_TRUE(again.get(loop_));
  Pending<void, F> late;
  share.waitUntilEnded(late.done());
  EXPECT_EQ(failure_of(late.get(loop_)), F::unexpected);
}

// The size at which the UI shows the picture shrinks the picture that the main program reads from the core.
TEST_F(ShareFlow, ThePictureIsShrunkToTheSizeOnScreen) {
  using VideoSize = bool (*)(std::uint32_t*, std::uint32_t*);
  void* core = ::dlopen(test::real_core, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(core, nullptr);
  const auto video_size = reinterpret_cast<VideoSize>(::dlsym(core, "varno_video_size"));
  ASSERT_NE(video_size, nullptr);
  auto shown = [&] {
    std::uint32_t width = 0, height = 0;
    return video_size(&width, &height) ? std::pair{width, height} : std::pair{0u, 0u};
  };

  auto a = asked();
  approve(a);
  Pending<void, F> first_frame;
  a.share.waitForFirstFrame(first_frame.done());
  ASSERT_TRUE(first_frame.get(loop_));
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (shown() != std::pair{640u, 480u} && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(shown(), (std::pair{640u, 480u}));

  // The picture in the store is shrunk at once; the full-size picture stays the session's.
  const auto set = a.join.setPictureSizeOnScreen(320, 240);
  ASSERT_TRUE(set) << "the call was not answered";
  EXPECT_EQ(shown(), (std::pair{320u, 240u}));
  ASSERT_TRUE(a.join.setPictureSizeOnScreen(0, 0));
  EXPECT_EQ(shown(), (std::pair{640u, 480u}));
  ::dlclose(core);

  Pending<void, F> stopped;
  a.share.stop(stopped.done());
  EXPECT_TRUE(stopped.get(loop_));
}

TEST_F(ShareFlow, CallsOutOfTurnLeaveTheSessionRunning) {
  auto a = asked();
  approve(a);

  Pending<api::ConnectionPath, F> second_approve;
  a.share.approve(true, true, second_approve.done());
  EXPECT_EQ(failure_of(second_approve.get(loop_)), F::unexpected);
  Pending<api::PeerInfo, F> second_wait;
  a.share.waitForRequest(second_wait.done());
  EXPECT_EQ(failure_of(second_wait.get(loop_)), F::unexpected);
  Pending<void, F> second_reject;
  a.share.reject(second_reject.done());
  EXPECT_EQ(failure_of(second_reject.get(loop_)), F::unexpected);
  Pending<bool, F> second_access;
  a.join.requestAccess(test_share::viewer_me(), second_access.done());
  EXPECT_EQ(failure_of(second_access.get(loop_)), F::unexpected);

  // Still running: the viewer's stop reaches the sharer as the end of the session.
  Pending<void, F> sharer_end;
  a.share.waitUntilEnded(sharer_end.done());
  Pending<void, F> left;
  a.join.stopAwayTooLong(left.done());
  EXPECT_TRUE(left.get(loop_));
  EXPECT_EQ(failure_of(sharer_end.get(loop_)), F::peerAwayTooLong);
}

TEST_F(ShareFlow, RejectThenStopCancelsTheNextWait) {
  auto a = asked();
  // A code is issued while the user decides: the no voids the link that the viewer came by, not the code.
  Pending<bool, F> withdrawn;
  a.share.waitUntilWithdrawn(withdrawn.done());
  Pending<std::string, F> first_code;
  a.share.requestCode(first_code.done());
  ASSERT_TRUE(first_code.get(loop_));
  Pending<void, F> rejected;
  a.share.reject(rejected.done());
  EXPECT_TRUE(rejected.get(loop_));
  EXPECT_EQ(withdrawn.get(loop_), false);
  EXPECT_EQ(failure_of(a.access.get(loop_)), F::declined);

  // The share waits for the next viewer; a stop ends that wait, and the share is gone.
  Pending<api::PeerInfo, F> next;
  a.share.waitForRequest(next.done());
  // A code is answered only from inside the wait: the wait holds the stage when the stop comes.
  Pending<std::string, F> code;
  a.share.requestCode(code.done());
  ASSERT_TRUE(code.get(loop_));
  Pending<void, F> stopped;
  a.share.stop(stopped.done());
  EXPECT_EQ(failure_of(next.get(loop_)), F::cancelled);
  EXPECT_TRUE(stopped.get(loop_));
  Pending<api::PeerInfo, F> after;
  a.share.waitForRequest(after.done());
  EXPECT_EQ(failure_of(after.get(loop_)), F::unexpected);
  // One access attempt per join.
  Pending<bool, F> retry;
  a.join.requestAccess(test_share::viewer_me(), retry.done());
  EXPECT_EQ(failure_of(retry.get(loop_)), F::unexpected);
}

TEST_F(ShareFlow, ViewerWithdrawsWhileTheUserDecides) {
  auto a = asked();
  Pending<bool, F> withdrawn;
  a.share.waitUntilWithdrawn(withdrawn.done());
  Pending<void, F> left;
  a.join.stop(left.done());
  EXPECT_EQ(failure_of(a.access.get(loop_)), F::cancelled);
  EXPECT_TRUE(left.get(loop_));
  const auto w = withdrawn.get(loop_);
  ASSERT_TRUE(w);
  EXPECT_TRUE(*w);

  // The share waits again; a decision then finds nothing to decide.
  Pending<bool, F> nothing;
  a.share.waitUntilWithdrawn(nothing.done());
  const auto n = nothing.get(loop_);
  ASSERT_TRUE(n);
  EXPECT_FALSE(*n);
  Pending<void, F> stopped;
  a.share.stop(stopped.done());
  EXPECT_TRUE(stopped.get(loop_));
}

TEST_F(ShareFlow, ADecisionEndsTheWithdrawalWait) {
  auto a = asked();
  Pending<bool, F> withdrawn;
  a.share.waitUntilWithdrawn(withdrawn.done());
  approve(a);
  const auto w = withdrawn.get(loop_);
  ASSERT_TRUE(w);
  EXPECT_FALSE(*w);
  Pending<void, F> stopped;
  a.share.stop(stopped.done());
  EXPECT_TRUE(stopped.get(loop_));
}

TEST_F(ShareFlow, BadCodesAndLinks) {
  auto share = start_share();
  Pending<api::PeerInfo, F> request;
  share.waitForRequest(request.done());
  Pending<std::string, F> code;
  share.requestCode(code.done());
  const auto c = code.get(loop_);
  ASSERT_TRUE(c);
  std::string wrong = *c;
  wrong.back() = wrong.back() == '0' ? '1' : '0';

  struct Case {
    const char* name;
    std::string text;
    F failure;
  };
  const Case cases[] = {
      {"too few digits", c->substr(1), F::invalidTarget},
      {"hyphens", c->substr(0, 4) + "-" + c->substr(4), F::invalidTarget},
      {"another site", "https://other.example/j/abc#def", F::invalidTarget},
      {"no secret", *share.link() + "", F::invalidTarget},
  };
  for (const auto& x : cases) {
    SCOPED_TRACE(x.name);
    std::string text = x.text;
    if (std::string(x.name) == "no secret") text = text.substr(0, text.find('#') + 1);
    EXPECT_EQ(failure_of(start_join(text)), x.failure);
  }
  // The prefix reaches the sharer, whose pairing then fails on the wrong digits: no request, and the join fails.
  EXPECT_EQ(failure_of(start_join(wrong)), F::notAvailable);
  EXPECT_FALSE(request.ready()) << "a failed pairing is no request";
  Pending<void, F> stopped;
  share.stop(stopped.done());
  EXPECT_EQ(failure_of(request.get(loop_)), F::cancelled);
  EXPECT_TRUE(stopped.get(loop_));
}

TEST_F(ShareFlow, UpdateOfferOrderAndEnd) {
  auto a = asked();
  approve(a);
  // The session's control messages take effect while its waits run.
  auto [sharer_end, viewer_end] = wait_for_ends(a);

  Pending<void, F> offered;
  a.share.offerUpdate("2.0.0", offered.done());
  EXPECT_TRUE(offered.get(loop_));

  // Before the offer has reached the viewer, asking sends nothing; once it has, asking orders that version.
  Pending<std::string, F> order;
  a.share.nextUpdateOrder(order.done());
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  bool ordered = false;
  while (!ordered && std::chrono::steady_clock::now() < limit) {
    ordered = a.join.updateOffered().value_or("") == "2.0.0";
    Pending<void, F> asked_for;
    a.join.askForUpdate(asked_for.done());
    EXPECT_TRUE(asked_for.get(loop_));
  }
  ASSERT_TRUE(ordered);
  const auto o = order.get(loop_);
  ASSERT_TRUE(o);
  EXPECT_EQ(*o, "2.0.0");

  Pending<void, F> ended;
  a.share.endForUpdate(ended.done());
  EXPECT_EQ(failure_of(sharer_end.get(loop_)), F::updating);
  EXPECT_TRUE(ended.get(loop_));
  EXPECT_EQ(failure_of(viewer_end.get(loop_)), F::peerUpdating);
  // The session's update orders are closed: no further order comes.
  Pending<std::string, F> after;
  a.share.nextUpdateOrder(after.done());
  EXPECT_EQ(failure_of(after.get(loop_)), F::cancelled);
}

// Both sides stop while the UI still holds both handles: the session's link and its tasks end all the same (the
// viewer's decoder thread among them), and what the viewer sends afterwards fails as on a lost connection.
TEST_F(ShareFlow, AStoppedSessionLeavesNothingRunningWhileTheHandlesLive) {
  auto a = asked();
  approve(a);
  auto [sharer_end, viewer_end] = wait_for_ends(a);
  // The viewer's decoder runs once frames came.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (a.join.videoStats()->frames_received == 0 && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_GT(a.join.videoStats()->frames_received, 0u);
  EXPECT_GT(threads_named("varno-decoder"), 0);
  // An offer reaches the viewer, so that its order has something to send later.
  Pending<void, F> offered;
  a.share.offerUpdate("2.0.0", offered.done());
  EXPECT_TRUE(offered.get(loop_));
  while (a.join.updateOffered().value_or("") != "2.0.0" && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(a.join.updateOffered().value_or(""), "2.0.0");

  Pending<void, F> stopped;
  a.share.stop(stopped.done());
  EXPECT_TRUE(stopped.get(loop_));
  EXPECT_EQ(failure_of(sharer_end.get(loop_)), F::cancelled);
  EXPECT_TRUE(viewer_end.get(loop_));
  Pending<void, F> left;
  a.join.stop(left.done());
  EXPECT_TRUE(left.get(loop_));

  Pending<void, F> order;
  a.join.askForUpdate(order.done());
  EXPECT_EQ(failure_of(order.get(loop_)), F::network);
  Pending<void, F> shown;
  a.join.showDisplay(1, shown.done());
  EXPECT_EQ(failure_of(shown.get(loop_)), F::network);
  Pending<void, F> offered_late;
  a.share.offerUpdate("2.0.1", offered_late.done());
  EXPECT_EQ(failure_of(offered_late.get(loop_)), F::network);
  const auto gone = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (threads_named("varno-decoder") > 0 && std::chrono::steady_clock::now() < gone)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(threads_named("varno-decoder"), 0) << "the viewer's decoder still runs";
}

TEST_F(ShareFlow, DroppingTheLastShareReferenceEndsTheSession) {
  auto a = asked();
  approve(a);
  Pending<void, F> viewer_end;
  a.join.waitUntilEnded(viewer_end.done());
  a.share.dispose();
  EXPECT_TRUE(viewer_end.get(loop_));
}

TEST_F(ShareFlow, AFileOfferedByTheSharerArrivesAtTheViewer) {
  auto a = asked();
  approve(a);
  // The offer travels by the control channel, which is read while the waits for the end run.
  auto [sharer_end, viewer_end] = wait_for_ends(a);
  namespace fs = std::filesystem;
  std::string folder_template = (fs::temp_directory_path() / "share-files-XXXXXX").string();
  ASSERT_NE(::mkdtemp(folder_template.data()), nullptr);
  const fs::path folder = folder_template;
  const fs::path sent = folder / "note.txt";
  std::ofstream(sent) << "hello over the session";

  const auto sharer_files = a.share.files();
  const auto viewer_files = a.join.files();
  ASSERT_TRUE(sharer_files && sharer_files->has_value());
  ASSERT_TRUE(viewer_files && viewer_files->has_value());
  const auto& from = **sharer_files;
  const auto& to = **viewer_files;

  Pending<std::uint32_t, api::FileOfferFailure> offer;
  from.send({api::PickedFile{.name = "note.txt", .path = sent.string(), .descriptor = std::nullopt}}, offer.done());
  ASSERT_TRUE(offer.get(loop_));
  Pending<std::optional<api::FileUpdate>, NoFailure> offered;
  to.nextUpdate(offered.done());
  const auto o = offered.get(loop_);
  ASSERT_TRUE(o && o->has_value());
  EXPECT_EQ((*o)->kind, api::FileUpdateKind::offered);
  EXPECT_EQ((*o)->files, (std::vector<api::OfferedFile>{{"note.txt", 22}}));

  const fs::path into = folder / "in";
  const auto accepted = to.acceptIntoFolder((*o)->offer_id, into.string(), {"note.txt"});
  ASSERT_TRUE(accepted && *accepted);
  std::optional<api::FileUpdate> update;
  do {
    Pending<std::optional<api::FileUpdate>, NoFailure> next;
    to.nextUpdate(next.done());
    auto n = next.get(loop_);
    ASSERT_TRUE(n);
    update = std::move(*n);
  } while (update && update->kind == api::FileUpdateKind::progress);
  ASSERT_TRUE(update.has_value());
  EXPECT_EQ(update->kind, api::FileUpdateKind::received);
  std::stringstream arrived;
  arrived << std::ifstream(into / "note.txt").rdbuf();
  EXPECT_EQ(arrived.str(), "hello over the session");
  fs::remove_all(folder);

  Pending<void, F> stopped;
  a.share.stop(stopped.done());
  EXPECT_TRUE(stopped.get(loop_));
  EXPECT_EQ(failure_of(sharer_end.get(loop_)), F::cancelled);
  EXPECT_TRUE(viewer_end.get(loop_));
}

TEST_F(ShareFlow, TheViewersPointerMovesTheSharersPointer) {
  auto a = asked();
  approve(a);
  platform::test_support::TestWindow desktop(::getenv("DISPLAY"));
  ASSERT_TRUE(desktop.ok());
  // A quarter across and three quarters down the picture, on the 640 by 480 desktop (its pointer starts in the
  // middle).
  const std::pair<int, int> target{160, 359};
  ASSERT_TRUE(a.join.sendMouseMove(0.25f, 0.75f));
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (desktop.pointer() != target && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(desktop.pointer(), target);

  Pending<void, F> stopped;
  a.share.stop(stopped.done());
  EXPECT_TRUE(stopped.get(loop_));
}

TEST_F(ShareFlow, ClipboardFollowingIsSwitchedByTheSharer) {
  auto a = asked();
  Pending<api::ClipboardSendStatus, NoFailure> early;
  a.join.sendClipboardText("too early", early.done());
  EXPECT_EQ(early.get(loop_), api::ClipboardSendStatus::notOpen);
  EXPECT_FALSE(*a.share.clipboardPossible());
  Pending<bool, F> not_yet;
  a.share.setClipboard(true, not_yet.done());
  EXPECT_EQ(not_yet.get(loop_), false) << "no approved session";

  Pending<api::ConnectionPath, F> approved;
  a.share.approve(true, true, approved.done());
  ASSERT_TRUE(approved.get(loop_));
  ASSERT_TRUE(a.access.get(loop_));
  EXPECT_TRUE(*a.share.clipboardPossible());
  // The switch travels by the control channel, which is read while the waits for the end run.
  auto [sharer_end, viewer_end] = wait_for_ends(a);

  // Each switch reaches the viewer, whose gate follows.
  for (const bool on : {false, true, false}) {
    SCOPED_TRACE(on);
    Pending<bool, F> switched;
    a.share.setClipboard(on, switched.done());
    EXPECT_EQ(switched.get(loop_), on);
    EXPECT_EQ(*a.share.clipboardOpen(), on);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (*a.join.clipboardOpen() != on && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(*a.join.clipboardOpen(), on);
  }
  Pending<api::ClipboardSendStatus, NoFailure> closed;
  a.join.sendClipboardText("while off", closed.done());
  EXPECT_EQ(closed.get(loop_), api::ClipboardSendStatus::notOpen);

  Pending<void, F> stopped;
  a.share.stop(stopped.done());
  EXPECT_TRUE(stopped.get(loop_));
  EXPECT_EQ(failure_of(sharer_end.get(loop_)), F::cancelled);
  EXPECT_TRUE(viewer_end.get(loop_));
}

}  // namespace
}  // namespace varno::app
