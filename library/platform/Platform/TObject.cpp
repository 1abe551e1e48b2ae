/*
 * Answers ancestry questions by walking the parent links and comparing records by address, and
 * supplies the root record that ends each chain.
 */
#include "Platform/TObject.h"

namespace Platform {

bool TClassInfo::InheritsFrom(const TClassInfo& Other) const {
  for (const TClassInfo* Info = this; Info != nullptr; Info = Info->Parent) {
    if (Info == &Other) return true;
  }
  return false;
}

const TClassInfo& TObject::StaticClass() {
  static const TClassInfo Info{"TObject", nullptr};
  return Info;
}

}  // namespace Platform
