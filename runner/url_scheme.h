#pragma once
// Makes the desktop hand "varno:" links to this program: a desktop entry for the x-scheme-handler/varno type in
// the user's applications folder, written at every start of a first instance.
#include <QString>

namespace varno::runner {

// Writes `folder`/varno.desktop to start `program` with the link; false when it cannot be written.
[[nodiscard]] bool register_url_scheme(const QString& folder, const QString& program);

// The user's applications folder ($XDG_DATA_HOME/applications).
[[nodiscard]] QString user_applications_folder();

}  // namespace varno::runner
