#include "api/files/file_handle.h"

#include <sys/stat.h>

#include <boost/asio/co_spawn.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <optional>

#include "api/files/file_update.h"
#include "session/file_transfer/testing/file_test_support.h"

namespace varno::api {
namespace {

namespace fs = std::filesystem;
using session::test::FilePair;
using session::test::TempFolder;

PickedFile picked(const fs::path& path) { return {path.filename(), path.string(), std::nullopt}; }

TEST(FileHandle, SendChecksThePickedFilesInOrder) {
  FilePair pair(FilePair::Flags{true, true, 10});
  FilePair closed(FilePair::Flags{false, true, session::largest_file_bytes});
  TempFolder out;
  const auto ten = picked(out.put("ten", std::string(10, 't')));
  const auto eleven = picked(out.put("eleven", std::string(11, 'e')));
  ASSERT_EQ(::mkfifo((out.path / "fifo").c_str(), 0600), 0);
  const PickedFile fifo = picked(out.path / "fifo");
  const PickedFile folder = picked(out.path);
  const PickedFile no_path{"x", std::nullopt, 3};
  const PickedFile missing = picked(out.path / "missing");

  auto handle = FileHandle::over(*pair.sharer.files);
  auto off = FileHandle::over(*closed.sharer.files);
  EXPECT_TRUE(handle->is_open());
  EXPECT_FALSE(off->is_open());
  EXPECT_EQ(handle->max_file_size(), 10u);

  struct Case {
    const char* what;
    FileHandle* handle;
    FilePair* pair;
    std::vector<PickedFile> files;
    FileOfferFailure failure;
  };
  const Case cases[] = {
      {"no path", off.get(), &closed, {no_path}, FileOfferFailure::unreadable},
      {"missing", handle.get(), &pair, {ten, missing}, FileOfferFailure::unreadable},
      {"fifo", handle.get(), &pair, {fifo}, FileOfferFailure::unreadable},
      {"folder", handle.get(), &pair, {folder}, FileOfferFailure::unreadable},
      {"off before empty", off.get(), &closed, {}, FileOfferFailure::off},
      {"empty", handle.get(), &pair, {}, FileOfferFailure::noFiles},
      {"six", handle.get(), &pair, {ten, ten, ten, ten, ten, ten}, FileOfferFailure::tooMany},
      {"too large", handle.get(), &pair, {ten, eleven}, FileOfferFailure::tooLarge},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto sent = c.pair->run(c.handle->send(c.files));
    ASSERT_FALSE(sent.has_value());
    EXPECT_EQ(sent.error(), c.failure);
  }
  auto first = pair.run(handle->send({ten, ten, ten, ten, ten}));
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(*first, 1u);
  auto second = pair.run(handle->send({ten}));
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error(), FileOfferFailure::busy);
}

TEST(FileHandle, AcceptsIntoANewFolderOrDeclinesWithNoSpace) {
  FilePair pair;
  TempFolder out;
  TempFolder in;
  auto viewer = FileHandle::over(*pair.viewer.files);
  auto sharer = FileHandle::over(*pair.sharer.files);
  const auto file = picked(out.put("doc.txt", "text"));

  // Under a file no folder can be made; no descriptor can take a file here.
  const auto blocker = in.put("blocker", "");
  const auto refuse = [&](auto accept) {
    auto id = pair.run(viewer->send({file}));
    ASSERT_TRUE(id.has_value());
    auto offered = pair.run(sharer->next_update());
    ASSERT_TRUE(offered && offered->kind == FileUpdateKind::offered);
    EXPECT_FALSE(accept(offered->offer_id));
    auto declined = pair.run(viewer->next_update());
    ASSERT_TRUE(declined.has_value());
    EXPECT_EQ(declined->kind, FileUpdateKind::declined);
    EXPECT_EQ(declined->decline_reason, FileDeclineReason::noSpace);
  };
  refuse([&](std::uint32_t id) { return sharer->accept_into_folder(id, (blocker / "sub").string(), {"doc.txt"}); });
  refuse([&](std::uint32_t id) { return sharer->accept_into_descriptors(id, {5}); });
  EXPECT_EQ(in.names(), (std::vector<std::string>{"blocker"}));

  auto id = pair.run(viewer->send({file}));
  ASSERT_TRUE(id.has_value());
  auto offered = pair.run(sharer->next_update());
  ASSERT_TRUE(offered.has_value());
  EXPECT_TRUE(offered->incoming);
  EXPECT_EQ(offered->files, (std::vector<OfferedFile>{{"doc.txt", 4}}));
  const auto nested = in.path / "a" / "b";
  // The UI's names are made safe again here, whatever it passes.
  EXPECT_TRUE(sharer->accept_into_folder(offered->offer_id, nested.string(), {"../../doc.txt"}));
  std::optional<FileUpdate> update;
  do {
    update = pair.run(sharer->next_update());
  } while (update && update->kind == FileUpdateKind::progress);
  ASSERT_TRUE(update.has_value());
  EXPECT_EQ(update->kind, FileUpdateKind::received);
  EXPECT_EQ(update->saved_paths, (std::vector<std::string>{(nested / "doc.txt").string()}));
  EXPECT_EQ(session::test::read_file(nested / "doc.txt"), "text");
}

TEST(FileHandle, WaitingAsksAreServedInTheOrderAsked) {
  FilePair pair;
  TempFolder out;
  auto handle = FileHandle::over(*pair.viewer.files);
  // Each ask through the call layer is its own task, and a later ask's task may start waiting first.
  auto first = handle->next_update();
  auto second = handle->next_update();
  std::optional<FileUpdate> first_got;
  std::optional<FileUpdate> second_got;
  int answered = 0;
  const auto keep = [&answered](std::optional<FileUpdate>& into) {
    return [&answered, &into](std::exception_ptr failure, std::optional<FileUpdate> update) {
      if (failure) ADD_FAILURE() << "an ask failed";
      into = std::move(update);
      ++answered;
    };
  };
  boost::asio::co_spawn(pair.io, std::move(second), keep(second_got));
  boost::asio::co_spawn(pair.io, std::move(first), keep(first_got));
  ASSERT_TRUE(pair.run(handle->send({picked(out.put("x", "x"))})).has_value());
  handle->cancel(1, false);
  pair.viewer.files->stop();
  pair.io.restart();
  while (answered < 2) ASSERT_NE(pair.io.run_one_for(std::chrono::seconds(60)), 0u);
  ASSERT_TRUE(first_got.has_value());
  EXPECT_EQ(first_got->kind, FileUpdateKind::stopped);
  EXPECT_FALSE(second_got.has_value()) << "the later ask gets the end";
}

TEST(FileHandle, UpdatesAndOffersEndWithTheTransfer) {
  FilePair pair;
  TempFolder out;
  auto handle = FileHandle::over(*pair.viewer.files);
  const auto file = picked(out.put("x", "x"));
  ASSERT_TRUE(pair.run(handle->send({file})).has_value());
  handle->cancel(1, false);
  pair.viewer.files->stop();
  const auto stopped = pair.run(handle->next_update());
  ASSERT_TRUE(stopped.has_value());
  EXPECT_EQ(stopped->kind, FileUpdateKind::stopped);
  EXPECT_FALSE(stopped->incoming);
  EXPECT_EQ(stopped->stop_reason, FileStopReason::cancelledHere);
  EXPECT_FALSE(pair.run(handle->next_update()).has_value());
  EXPECT_FALSE(pair.run(handle->next_update()).has_value());
  auto sent = pair.run(handle->send({file}));
  ASSERT_FALSE(sent.has_value());
  EXPECT_EQ(sent.error(), FileOfferFailure::ended);
  // What was fixed at the start stays.
  EXPECT_TRUE(handle->is_open());
  EXPECT_EQ(handle->max_file_size(), 2'147'483'648u);
}

TEST(FileUpdate, FieldsTheKindDoesNotUseCarryPlaceholders) {
  using session::FileEvent;
  const auto stopped = file_update_from_event(FileEvent::stopped(3, true, session::FileStopReason::cancelled_there));
  EXPECT_EQ(stopped.kind, FileUpdateKind::stopped);
  EXPECT_TRUE(stopped.incoming);
  EXPECT_EQ(stopped.stop_reason, FileStopReason::cancelledThere);
  EXPECT_EQ(stopped.decline_reason, FileDeclineReason::declined);
  EXPECT_TRUE(stopped.files.empty() && stopped.saved_paths.empty());
  EXPECT_EQ(stopped.done + stopped.total, 0u);

  const auto offered = file_update_from_event(FileEvent::offered(4, {{"a", 1}}));
  EXPECT_EQ(offered.kind, FileUpdateKind::offered);
  EXPECT_TRUE(offered.incoming);
  EXPECT_EQ(offered.files, (std::vector<OfferedFile>{{"a", 1}}));
  EXPECT_EQ(offered.stop_reason, FileStopReason::failed);

  const auto declined = file_update_from_event(FileEvent::declined(5, session::FileDeclineReason::busy));
  EXPECT_FALSE(declined.incoming);
  EXPECT_EQ(declined.decline_reason, FileDeclineReason::busy);
}

}  // namespace
}  // namespace varno::api
