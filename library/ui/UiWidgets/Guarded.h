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

// The slot ConnectGuarded connects: the body takes every argument of the signal, or none of them.
// The constraint is what tells Qt, which tries a slot with fewer and fewer of the signal's
// arguments, how many of them the body takes.
template <class Body>
struct TGuardedSlot {
  Body Run;

  template <class... Arguments>
  requires std::is_invocable_v<const Body&, Arguments...> || std::is_invocable_v<const Body&>
  void operator()(Arguments&&... Given) const {
    UiSeam::runGuarded([&] {
      if constexpr (std::is_invocable_v<const Body&, Arguments...>)
        Run(std::forward<Arguments>(Given)...);
      else
        Run();
    });
  }
};

template <class Sender, class Signal, class Body>
QMetaObject::Connection ConnectGuarded(Sender* From, Signal Which, const QObject* Context,
                                       Body Run) {
  return QObject::connect(From, Which, Context, TGuardedSlot<Body>{std::move(Run)});
}

}  // namespace UiWidgets
