/*
 * Posts each piece of work to the thread of the application object, which is looked up per call,
 * not when the dispatcher is made.
 */
#include "UiWidgets/QueuedDispatch.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace UiWidgets {

std::function<void(TQueuedWork)> QueuedMainThreadDispatcher() {
  return [](TQueuedWork Work) {
    QCoreApplication* App = QCoreApplication::instance();
    if (!App) {
      Work();
      return;
    }
    QMetaObject::invokeMethod(App, std::move(Work), Qt::QueuedConnection);
  };
}

}  // namespace UiWidgets
