/*
 * Checks the table lookup and the error mapping first apart and then chained, as a caller building
 * a message would use them. No socket is opened: the error codes are made from std::errc values.
 */
#include "KVIntnet/WinSockErrorText.h"

#include <gtest/gtest.h>

namespace {

using namespace KVIntnet;

TEST(WinSockErrorText, GivesTheTablesTextOrSaysTheCodeIsNotKnown) {
  EXPECT_EQ(WinSockErrorText(10060),
            AnsiString("The connection has been dropped because of a network failure or because "
                       "the peer system failed to respond."));
  EXPECT_EQ(WinSockErrorText(10043), AnsiString("The specified protocol is not supported"));
  EXPECT_EQ(WinSockErrorText(10054),
            AnsiString("Reset by the remote side executing a \"hard\" or \"abortive\" close.The "
                       "application should close the socket as it is no longer usable."));
  // 10061 is a code the mapping produces although the table has no text for it.
  EXPECT_EQ(WinSockErrorText(10061), AnsiString("Error Not Known #=10061"));
  EXPECT_EQ(WinSockErrorText(0), AnsiString("Error Not Known #=0"));
  // The longest text of the table stays whole within the 255 characters of a short string.
  EXPECT_EQ(WinSockErrorText(10045).GetLength(), 241);
}

TEST(WinSockErrorText, SystemErrorsMapOntoTheNearestSocketCode) {
  const struct {
    std::errc Error;
    int Code;
  } Cases[] = {
      {std::errc::connection_refused, 10061},  {std::errc::timed_out, 10060},
      {std::errc::network_unreachable, 10051}, {std::errc::host_unreachable, 10065},
      {std::errc::connection_reset, 10054},    {std::errc::address_in_use, 10048},
  };
  for (const auto& Case : Cases)
    EXPECT_EQ(WinSockCodeOf(std::make_error_code(Case.Error)), Case.Code) << Case.Code;
  // An error outside the map must pass through with its number unchanged, whatever this system's
  // number for it is; hence the comparison with value() and not with a constant.
  const std::error_code Other = std::make_error_code(std::errc::permission_denied);
  EXPECT_EQ(WinSockCodeOf(Other), Other.value());
  EXPECT_EQ(WinSockErrorText(WinSockCodeOf(Other)),
            AnsiString(std::string_view("Error Not Known #=" + std::to_string(Other.value()))));
}

}  // namespace
