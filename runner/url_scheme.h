#pragma once
// Makes the desktop hand "varno:" links to this program, as desktop entries register themselves: a desktop entry
// for the x-scheme-handler/varno type in the user's applications folder, and that entry named the type's default
// handler in the user's mimeapps.list. Written at every start of a first instance.
#include <QString>

namespace varno::runner {

// Writes `applications`/varno.desktop to start `program` with the link, and makes it the default handler of
// x-scheme-handler/varno in `config`/mimeapps.list; false when either cannot be written (a program path with a
// line break cannot stand in an entry, so none is written for it).
[[nodiscard]] bool register_url_scheme(const QString& applications, const QString& config, const QString& program);

// A mimeapps.list text with `desktop_file` as the default handler of `mime_type`, everything else kept: the key
// is replaced where it is, or added to the [Default Applications] group, which is added when missing.
[[nodiscard]] QString with_default_handler(const QString& mimeapps, const QString& mime_type,
                                           const QString& desktop_file);

// The user's applications folder ($XDG_DATA_HOME/applications).
[[nodiscard]] QString user_applications_folder();
// The user's configuration folder ($XDG_CONFIG_HOME), where mimeapps.list lives.
[[nodiscard]] QString user_config_folder();

}  // namespace varno::runner
