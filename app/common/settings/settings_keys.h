#pragma once
// Every key of the UI's per-user settings. Nothing else of the UI goes into the settings store, and no key is ever
// removed.
namespace varno::app::keys {

inline constexpr char language[] = "language";                      // "system", "en", "th" or "lo"
inline constexpr char appearance[] = "appearance";                  // "system", "light" or "dark"
inline constexpr char install_id[] = "install_id";                  // 32 lowercase hexadecimal digits
inline constexpr char install_new[] = "install_new";                // no approved session yet
inline constexpr char install_source[] = "install_source";          // always empty here
inline constexpr char account_device_id[] = "account_device_id";    // 32 lowercase hexadecimal digits
inline constexpr char name_prefix[] = "name.";                      // followed by "sharing" or "remoting"
inline constexpr char viewer_touchpad_mode[] = "viewer.touchpadMode";
inline constexpr char viewer_original_size[] = "viewer.originalSize";
inline constexpr char viewer_circle_side[] = "viewer_circle_side";
inline constexpr char viewer_circle_height[] = "viewer_circle_height";
inline constexpr char vnc_devices[] = "vnc_devices";                // a JSON list of VNC devices
inline constexpr char unattended_clipboard[] = "unattended_clipboard";

}  // namespace varno::app::keys
