#pragma once
// Connecting a signal to a slot body that runs through UiSeam::runGuarded, so an exception in
// the body is shown to the user and never crosses the Qt event loop. Every slot, timer and
// event handler of our windows is connected or written this way.
//
//   ConnectGuarded(Button, &QPushButton::clicked, this, [this] { BtnCopyAllClick(); });
//
// Context is the receiver whose destruction ends the connection, as with QObject::connect.

#include <QObject>
#include <type_traits>
#include <utility>

#include "UiSeam/UiServices.h"

namespace UiWidgets {

template <class Sender, class Signal, class Body>
QMetaObject::Connection ConnectGuarded(Sender* From, Signal Which, const QObject* Context,
                                       Body Run) {
  // The body takes every argument of the signal, or none of them.
  return QObject::connect(From, Which, Context, [Run = std::move(Run)](auto&&... Arguments) {
    UiSeam::runGuarded([&] {
      if constexpr (std::is_invocable_v<const Body&, decltype(Arguments)...>)
        Run(Arguments...);
      else
        Run();
    });
  });
}

}  // namespace UiWidgets
