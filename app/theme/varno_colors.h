#pragma once
// The app's palette in its light and dark form: one colour per role, the same roles in both.
#include <QColor>
#include <QVariantMap>

namespace varno::app {

// The light or dark palette as a map from role name ("accent", "page", "ink", ...) to colour.
[[nodiscard]] QVariantMap varno_colors(bool dark);

}  // namespace varno::app
