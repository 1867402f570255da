#include "api/app/app_objects.h"

namespace varno::api {

AppObjects& app_objects() {
  // Never destroyed: see the header.
  static auto* const objects = new AppObjects();
  return *objects;
}

}  // namespace varno::api
