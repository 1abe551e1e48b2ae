/*
 * Ties the wait cursor to a scope; when the services hold no cursor, both ends do nothing.
 */
#include "UiSeam/BusyCursor.h"

#include "UiSeam/UiServices.h"

namespace UiSeam {

TBusyScope::TBusyScope() : FCursor(Ui().Cursor.get()) {
  if (FCursor) FCursor->Show();
}

TBusyScope::~TBusyScope() {
  if (FCursor) FCursor->Restore();
}

}  // namespace UiSeam
