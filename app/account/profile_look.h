#pragma once
// How the account shows itself on the pages: its name, and its photo as a round picture.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

#include "account/account_records.h"

namespace varno::app {

// The display name when it is not empty, else the label of the first way to sign in, else "".
[[nodiscard]] QString shown_name(const AccountInfo& info);

// The photo cut to a circle, as a PNG data address an Image can show; "" when the bytes are no picture.
[[nodiscard]] QString round_photo_url(const QByteArray& photo);
// The same of a photo as it travels with another side's description; "" for none.
[[nodiscard]] QString round_photo_url(const std::vector<std::uint8_t>& photo);

// The name of a way to sign in: the five known method words in the UI's language, any other word as it is.
[[nodiscard]] QString sign_in_method_name(const QString& method);

}  // namespace varno::app
