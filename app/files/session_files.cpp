#include "files/session_files.h"

#include "common/texts/language_news.h"
#include "files/file_texts.h"

namespace varno::app {

SessionFiles::SessionFiles(std::unique_ptr<FileLink> link, DeviceFiles& device, QObject* parent)
    : QObject(parent), link_(std::move(link)), device_(device) {
  connect(&LanguageNews::instance(), &LanguageNews::changed, this, &SessionFiles::changed);
}

bool SessionFiles::isOpen() const { return !ended_ && link_->isOpen(); }

bool SessionFiles::canSend() const { return isOpen() && (!outgoing_ || outgoing_->finished()); }

bool SessionFiles::offerWaiting() const { return incoming_ && incoming_->state == FileBatchState::asking; }

QString SessionFiles::saveNote() const { return qtTrId("filesGoTo").arg(qtTrId("filesDownloadsFolder")); }

void SessionFiles::follow(std::function<void()> closed) {
  if (!link_->isOpen()) return;
  next(std::move(closed));
}

void SessionFiles::next(std::function<void()> closed) {
  link_->nextUpdate([self = QPointer(this), closed = std::move(closed)](std::optional<api::FileUpdate> update) {
    if (!self) return;
    if (!update) {
      self->ended_ = true;
      self->end_batches();
      emit self->changed();
      if (closed) closed();
      return;
    }
    self->apply(*update);
    emit self->changed();
    self->next(closed);
  });
}

FileBatch* SessionFiles::batch_for(const api::FileUpdate& update) {
  std::optional<FileBatch>& slot = update.incoming ? incoming_ : outgoing_;
  return slot && slot->offer_id == update.offer_id ? &*slot : nullptr;
}

void SessionFiles::apply(const api::FileUpdate& update) {
  if (update.kind == api::FileUpdateKind::offered) {
    incoming_.emplace();
    incoming_->offer_id = update.offer_id;
    incoming_->incoming = true;
    incoming_->files = update.files;
    if (on_offer_) on_offer_();
    return;
  }
  FileBatch* batch = batch_for(update);
  if (!batch) return;
  switch (update.kind) {
    case api::FileUpdateKind::offered:
      break;
    case api::FileUpdateKind::progress:
      batch->moved = saturated(update.done);
      batch->state = FileBatchState::moving;
      break;
    case api::FileUpdateKind::declined:
      batch->state = FileBatchState::declined;
      batch->decline_reason = update.decline_reason;
      break;
    case api::FileUpdateKind::received:
      batch->state = FileBatchState::done;
      batch->moved = batch->total();
      batch->saved_paths.clear();
      for (const std::string& path : update.saved_paths) batch->saved_paths.append(QString::fromStdString(path));
      if (batch->place) device_.finish(*batch->place, true);
      break;
    case api::FileUpdateKind::delivered:
      batch->state = FileBatchState::done;
      batch->moved = batch->total();
      break;
    case api::FileUpdateKind::stopped:
      batch->state = FileBatchState::stopped;
      batch->stop_reason = update.stop_reason;
      clean_up(*batch);
      break;
  }
}

void SessionFiles::end_batches() {
  for (std::optional<FileBatch>* slot : {&outgoing_, &incoming_}) {
    if (!*slot || (*slot)->finished()) continue;
    if ((*slot)->state == FileBatchState::asking) {
      slot->reset();
      continue;
    }
    (*slot)->state = FileBatchState::stopped;
    (*slot)->stop_reason = api::FileStopReason::failed;
    clean_up(**slot);
  }
}

void SessionFiles::clean_up(const FileBatch& batch) {
  if (batch.place) device_.finish(*batch.place, false);
}

void SessionFiles::send(PickedFiles files, TextDone done) {
  std::optional<QString> refused;
  if (!canSend()) {
    refused = isOpen() ? offerFailureText(api::FileOfferFailure::busy, 0)
                       : offerFailureText(api::FileOfferFailure::off, 0);
  } else if (files.size() > max_files_per_batch) {
    refused = offerFailureText(api::FileOfferFailure::tooMany, 0);
  } else {
    for (const PickedLocalFile& file : files) {
      const std::int64_t largest = link_->maxFileSize();
      if (file.size > largest) {
        refused = offerFailureText(api::FileOfferFailure::tooLarge, largest);
        break;
      }
    }
  }
  if (refused) {
    device_.discard(files);
    return done(refused);
  }
  link_->send(files, [self = QPointer(this), files, done = std::move(done)](
                         std::expected<std::uint32_t, api::FileOfferFailure> offer) {
    if (!self) return;
    if (!offer) return done(offerFailureText(offer.error(), self->link_->maxFileSize()));
    FileBatch batch;
    batch.offer_id = *offer;
    batch.state = FileBatchState::waiting;
    batch.picked = files;
    for (const PickedLocalFile& file : files)
      batch.files.push_back({.name = file.name.toStdString(), .size = static_cast<std::uint64_t>(file.size)});
    self->outgoing_ = std::move(batch);
    emit self->changed();
    done(std::nullopt);
  });
}

void SessionFiles::pickAndSend(TextDone done) {
  device_.pick([self = QPointer(this), done = std::move(done)](std::optional<PickedFiles> files) mutable {
    if (!self) return;
    if (!files || files->empty()) return done(std::nullopt);
    self->send(std::move(*files), std::move(done));
  });
}

void SessionFiles::accept(TextDone done) {
  if (!offerWaiting() || accepting_ == incoming_->offer_id) return done(std::nullopt);
  const std::uint32_t offer_id = incoming_->offer_id;
  accepting_ = offer_id;
  device_.placeFor([self = QPointer(this), offer_id, done = std::move(done)](std::optional<SavePlace> place) {
    if (self) self->placed(offer_id, std::move(place), done);
  });
}

void SessionFiles::placed(std::uint32_t offer_id, std::optional<SavePlace> place, TextDone done) {
  if (accepting_ == offer_id) accepting_.reset();
  // The offer may have been answered, replaced or closed while the place was looked up.
  if (!offerWaiting() || incoming_->offer_id != offer_id) {
    if (place) device_.finish(*place, false);
    return done(std::nullopt);
  }
  if (!place) {
    decline_incoming(api::FileDeclineReason::declined);
    return done(qtTrId("filesNoSavePlace"));
  }
  const std::optional<std::int64_t> free = link_->freeSpace(place->path);
  if (free && *free < incoming_->total()) {
    device_.finish(*place, false);
    decline_incoming(api::FileDeclineReason::noSpace);
    return done(qtTrId("filesNoSpaceHere"));
  }
  QStringList names;
  for (const api::OfferedFile& file : incoming_->files) names.append(QString::fromStdString(file.name));
  if (!link_->acceptIntoFolder(offer_id, place->path, names)) {
    device_.finish(*place, false);
    incoming_->state = FileBatchState::stopped;
    incoming_->stop_reason = api::FileStopReason::failed;
    emit changed();
    return done(qtTrId("filesCannotSave"));
  }
  incoming_->place = std::move(place);
  incoming_->state = FileBatchState::moving;
  emit changed();
  done(std::nullopt);
}

void SessionFiles::decline_incoming(api::FileDeclineReason reason) {
  link_->decline(incoming_->offer_id, reason);
  incoming_.reset();
  emit changed();
}

void SessionFiles::tell(std::optional<QString> text) {
  if (text) emit told(*text);
}

void SessionFiles::acceptOffer() {
  accept([self = QPointer(this)](std::optional<QString> text) {
    if (self) self->tell(std::move(text));
  });
}

void SessionFiles::decline() {
  if (offerWaiting()) decline_incoming(api::FileDeclineReason::declined);
}

void SessionFiles::pickAndOffer() {
  if (!canSend()) return tell(offerFailureText(
      isOpen() ? api::FileOfferFailure::busy : api::FileOfferFailure::off, 0));
  pickAndSend([self = QPointer(this)](std::optional<QString> text) {
    if (self) self->tell(std::move(text));
  });
}

void SessionFiles::cancel(bool incoming) {
  const std::optional<FileBatch>& slot = incoming ? incoming_ : outgoing_;
  if (slot && !slot->finished()) link_->cancel(slot->offer_id, slot->incoming);
}

void SessionFiles::dismiss(bool incoming) {
  std::optional<FileBatch>& slot = incoming ? incoming_ : outgoing_;
  if (!slot || !slot->finished()) return;
  slot.reset();
  emit changed();
}

void SessionFiles::revealReceived() {
  if (incoming_ && incoming_->incoming && incoming_->state == FileBatchState::done)
    device_.reveal(incoming_->saved_paths);
}

void SessionFiles::takeDrops(bool on) {
  if (!on) {
    device_.setOnDropped({});
    device_.setOnDragging({});
    return setDragging(false);
  }
  device_.setOnDragging([self = QPointer(this)](bool over) {
    if (self) self->setDragging(over);
  });
  device_.setOnDropped([self = QPointer(this)](PickedFiles files) {
    if (!self) return;
    self->setDragging(false);
    self->send(std::move(files), [self](std::optional<QString> text) {
      if (self) self->tell(std::move(text));
    });
  });
}

void SessionFiles::setDragging(bool on) {
  if (on == dragging_) return;
  dragging_ = on;
  emit draggingChanged();
}

}  // namespace varno::app
