// The X11 CLIPBOARD selection. Our text is served from a thread of our own, with its own connection and window:
// TARGETS, UTF8_STRING and TEXT, and the INCR protocol for texts larger than one property change may carry.
// Reading another owner's text runs on the caller's thread over a short-lived connection of its own.
#include <poll.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include "varno/platform/clipboard.h"
#include "wire/utf8.h"
#include "xcb_owners.h"

namespace varno::platform {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto reply_wait = std::chrono::seconds(2);
// Texts above this go in pieces (INCR); it stays well below the smallest maximum request length.
constexpr std::size_t piece_bytes = 64 * 1024;

xcb_atom_t intern(xcb_connection_t* c, std::string_view name) {
  XcbReply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr));
  return r ? r->atom : XCB_NONE;
}

struct Atoms {
  xcb_atom_t clipboard, targets, utf8, text, incr, property, wake;
  explicit Atoms(xcb_connection_t* c)
      : clipboard(intern(c, "CLIPBOARD")), targets(intern(c, "TARGETS")), utf8(intern(c, "UTF8_STRING")),
        text(intern(c, "TEXT")), incr(intern(c, "INCR")), property(intern(c, "VARNO_SELECTION")),
        wake(intern(c, "VARNO_WAKE")) {}
};

xcb_window_t make_window(const XcbDisplay& x, std::uint32_t events) {
  xcb_connection_t* c = x.connection.get();
  const xcb_window_t w = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, w, x.screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                    XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
  return w;
}

// The text with every ill-formed UTF-8 sequence replaced by U+FFFD: other clients may offer any bytes.
std::string well_formed(std::string_view in) {
  if (wire::is_utf8(in)) return std::string(in);
  std::string out;
  std::size_t i = 0;
  while (i < in.size()) {
    // The longest well-formed sequence of one to four bytes starting here, else one replaced byte.
    std::size_t taken = 0;
    for (std::size_t n = 1; n <= 4 && i + n <= in.size(); ++n)
      if (wire::is_utf8(in.substr(i, n))) {
        taken = n;
        break;
      }
    if (taken) {
      out.append(in.substr(i, taken));
      i += taken;
    } else {
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

// Waits for the first event that accept takes, up to the deadline; other events are dropped.
template <class Accept>
XcbReply<xcb_generic_event_t> wait_for(xcb_connection_t* c, Clock::time_point deadline, Accept accept) {
  for (;;) {
    while (XcbReply<xcb_generic_event_t> e{xcb_poll_for_event(c)})
      if (accept(*e)) return e;
    if (xcb_connection_has_error(c)) return nullptr;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return nullptr;
    pollfd p{.fd = xcb_get_file_descriptor(c), .events = POLLIN, .revents = 0};
    ::poll(&p, 1, static_cast<int>(left));
  }
}

// One incremental transfer to a requestor: the next piece goes when it deletes the property.
struct Transfer {
  std::shared_ptr<const std::string> text;
  xcb_atom_t property = XCB_NONE;
  xcb_atom_t type = XCB_NONE;
  std::size_t offset = 0;
};

class X11Clipboard final : public Clipboard {
 public:
  X11Clipboard(XcbDisplay x, std::string display_name)
      : display_name_(std::move(display_name)), x_(std::move(x)), atoms_(x_.connection.get()) {
    xcb_connection_t* c = x_.connection.get();
    window_ = make_window(x_, XCB_EVENT_MASK_PROPERTY_CHANGE);
    free(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 4, 0), nullptr));
    xcb_xfixes_select_selection_input(c, window_, atoms_.clipboard,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    selection_event_ = xcb_get_extension_data(c, &xcb_xfixes_id)->first_event + XCB_XFIXES_SELECTION_NOTIFY;
    xcb_flush(c);
    thread_ = std::thread([this] { serve(); });
  }

  ~X11Clipboard() override {
    // A message to our own window wakes the serving thread, which then ends.
    stopping_ = true;
    xcb_client_message_event_t wake{};
    wake.response_type = XCB_CLIENT_MESSAGE;
    wake.format = 32;
    wake.window = window_;
    wake.type = atoms_.wake;
    xcb_send_event(x_.connection.get(), 0, window_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&wake));
    xcb_flush(x_.connection.get());
    thread_.join();
  }

  bool set_text(std::string_view text) override {
    xcb_connection_t* c = x_.connection.get();
    {
      std::lock_guard lock(lock_);
      text_ = std::make_shared<const std::string>(text);
    }
    xcb_set_selection_owner(c, window_, atoms_.clipboard, XCB_CURRENT_TIME);
    XcbReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atoms_.clipboard), nullptr));
    return owner && owner->owner == window_;
  }

  std::optional<std::string> text() override {
    {
      xcb_connection_t* c = x_.connection.get();
      XcbReply<xcb_get_selection_owner_reply_t> owner(
          xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atoms_.clipboard), nullptr));
      if (!owner || owner->owner == XCB_NONE) return std::nullopt;
      if (owner->owner == window_) {
        std::lock_guard lock(lock_);
        return *text_;
      }
    }
    return read_other_owner();
  }

  std::uint32_t sequence_number() override { return sequence_.load(); }

 private:
  std::optional<std::string> read_other_owner() {
    auto x = connect_x(display_name_);
    if (!x) return std::nullopt;
    xcb_connection_t* c = x->connection.get();
    const Atoms atoms(c);
    const xcb_window_t w = make_window(*x, XCB_EVENT_MASK_PROPERTY_CHANGE);
    xcb_convert_selection(c, w, atoms.clipboard, atoms.utf8, atoms.property, XCB_CURRENT_TIME);
    xcb_flush(c);
    auto notify = wait_for(c, Clock::now() + reply_wait, [](const xcb_generic_event_t& e) {
      return (e.response_type & 0x7F) == XCB_SELECTION_NOTIFY;
    });
    if (!notify || reinterpret_cast<xcb_selection_notify_event_t*>(notify.get())->property == XCB_NONE)
      return std::nullopt;

    std::string text;
    bool incremental = false;
    if (!take_property(c, w, atoms.property, atoms.incr, text, incremental)) return std::nullopt;
    if (incremental) {
      // Each new value of the property is the next piece; an empty one ends the text.
      text.clear();
      for (;;) {
        auto changed = wait_for(c, Clock::now() + reply_wait, [&](const xcb_generic_event_t& e) {
          if ((e.response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return false;
          const auto& p = reinterpret_cast<const xcb_property_notify_event_t&>(e);
          return p.atom == atoms.property && p.state == XCB_PROPERTY_NEW_VALUE;
        });
        if (!changed) return std::nullopt;
        std::string piece;
        bool again = false;
        if (!take_property(c, w, atoms.property, atoms.incr, piece, again)) return std::nullopt;
        if (piece.empty()) break;
        // An owner may send pieces without end: past the limit the text is given up.
        if (text.size() + piece.size() > largest_clipboard_text) return std::nullopt;
        text += piece;
      }
    }
    return well_formed(text);
  }

  // Reads and deletes the property; incr tells that the owner answered with the INCR protocol.
  static bool take_property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property, xcb_atom_t incr,
                            std::string& out, bool& incremental) {
    // One 32-bit unit more than the limit: a longer value shows as bytes left after it.
    constexpr auto most_units = static_cast<std::uint32_t>(largest_clipboard_text / 4 + 1);
    XcbReply<xcb_get_property_reply_t> r(xcb_get_property_reply(
        c, xcb_get_property(c, 1, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, most_units), nullptr));
    if (!r) return false;
    incremental = r->type == incr;
    if (r->bytes_after > 0 || (r->format == 8 && static_cast<std::size_t>(xcb_get_property_value_length(r.get())) >
                                                      largest_clipboard_text))
      return false;
    if (r->format == 8) {
      const int n = xcb_get_property_value_length(r.get());
      out.assign(static_cast<const char*>(xcb_get_property_value(r.get())), static_cast<std::size_t>(std::max(0, n)));
    }
    return true;
  }

  void serve() {
    xcb_connection_t* c = x_.connection.get();
    while (XcbReply<xcb_generic_event_t> e{xcb_wait_for_event(c)}) {
      const std::uint8_t type = e->response_type & 0x7F;
      if (type == XCB_CLIENT_MESSAGE && stopping_) break;
      if (type == XCB_SELECTION_REQUEST) {
        answer(*reinterpret_cast<xcb_selection_request_event_t*>(e.get()));
      } else if (type == XCB_PROPERTY_NOTIFY) {
        const auto& p = *reinterpret_cast<xcb_property_notify_event_t*>(e.get());
        if (p.state == XCB_PROPERTY_DELETE) next_piece(p.window, p.atom);
      } else if (type == XCB_DESTROY_NOTIFY) {
        // A requestor that went away in the middle of a transfer takes no more pieces.
        transfers_.erase(reinterpret_cast<xcb_destroy_notify_event_t*>(e.get())->window);
      } else if (e->response_type == 0) {
        // A piece for a window that is gone already fails with the window's id.
        transfers_.erase(reinterpret_cast<xcb_generic_error_t*>(e.get())->resource_id);
      } else if (type == selection_event_) {
        ++sequence_;
      }
      xcb_flush(c);
    }
  }

  void answer(const xcb_selection_request_event_t& request) {
    xcb_connection_t* c = x_.connection.get();
    // Clients before ICCCM 2 name no property: the target is used.
    const xcb_atom_t property = request.property == XCB_NONE ? request.target : request.property;
    std::shared_ptr<const std::string> text;
    {
      std::lock_guard lock(lock_);
      text = text_;
    }
    bool answered = false;
    if (text && request.selection == atoms_.clipboard) {
      if (request.target == atoms_.targets) {
        const xcb_atom_t targets[] = {atoms_.targets, atoms_.utf8, atoms_.text};
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32, 3, targets);
        answered = true;
      } else if (request.target == atoms_.utf8 || request.target == atoms_.text) {
        if (text->size() <= piece_bytes) {
          xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, atoms_.utf8, 8,
                              static_cast<std::uint32_t>(text->size()), text->data());
        } else {
          // The requestor deletes the property after each piece; its deletions reach us once we listen for them,
          // and so does the end of its window, which ends the transfer.
          const std::uint32_t listen = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
          xcb_change_window_attributes(c, request.requestor, XCB_CW_EVENT_MASK, &listen);
          const auto size = static_cast<std::uint32_t>(std::min<std::size_t>(text->size(), 0xFFFFFFFF));
          xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, atoms_.incr, 32, 1, &size);
          transfers_[request.requestor] = Transfer{text, property, atoms_.utf8, 0};
        }
        answered = true;
      }
    }
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = answered ? property : XCB_NONE;
    xcb_send_event(c, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
  }

  void next_piece(xcb_window_t requestor, xcb_atom_t property) {
    auto it = transfers_.find(requestor);
    if (it == transfers_.end() || it->second.property != property) return;
    Transfer& t = it->second;
    const std::size_t n = std::min(piece_bytes, t.text->size() - t.offset);
    xcb_change_property(x_.connection.get(), XCB_PROP_MODE_REPLACE, requestor, property, t.type, 8,
                        static_cast<std::uint32_t>(n), t.text->data() + t.offset);
    // The empty piece after the last one ends the transfer.
    if (n == 0) {
      const std::uint32_t none = XCB_EVENT_MASK_NO_EVENT;
      xcb_change_window_attributes(x_.connection.get(), requestor, XCB_CW_EVENT_MASK, &none);
      transfers_.erase(it);
      return;
    }
    t.offset += n;
  }

  std::string display_name_;
  XcbDisplay x_;
  Atoms atoms_;
  xcb_window_t window_ = 0;
  std::uint8_t selection_event_ = 0;
  std::mutex lock_;
  std::shared_ptr<const std::string> text_;
  std::atomic<std::uint32_t> sequence_{0};
  std::atomic<bool> stopping_{false};
  std::map<xcb_window_t, Transfer> transfers_;  // serving thread only
  std::thread thread_;
};

}  // namespace

std::expected<std::unique_ptr<Clipboard>, DisplayOpenError> x11_clipboard(std::string display_name) {
  auto x = connect_x(display_name);
  if (!x) return std::unexpected(x.error());
  const xcb_query_extension_reply_t* e = xcb_get_extension_data(x->connection.get(), &xcb_xfixes_id);
  if (!e || !e->present) return std::unexpected(DisplayOpenError::NoXFixes);
  return std::make_unique<X11Clipboard>(std::move(*x), std::move(display_name));
}

}  // namespace varno::platform
