// What `swrctl service install` writes into the service's command line: the
// options parse back to the same, and each argument survives the Windows
// command line's quoting.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "station/mqtt/mqtt_options.h"
#include "tools/swrctl/service.h"

namespace {

auto Fields(const swrctl::Options& options) {
  const swrctl::ServeOptions& o = options.serve;
  return std::make_tuple(o.listen, o.tokenFile, o.readOnly, o.mqtt.url, o.mqtt.caFile,
                         o.mqtt.prefix, o.mqtt.ratePerSecond, o.http, o.rig, o.wsjtx, o.n1mm, o.swrAlarmTenths,
                         o.swrAlarmHoldMs, o.swrAlarmWatts, o.healthWindow, o.healthMarginTenths,
                         o.logFile, o.noLog, o.txThresholdW, o.txHangMs, o.keepHistoryDays,
                         o.keepTransmissionDays, o.swrAlarmHalt, o.alarmBeforeSeconds,
                         o.alarmAfterSeconds, o.sensorNames);
}

TEST(SwrctlService, ServeArgumentsParseBackToTheSameOptions) {
  std::vector<std::vector<std::string>> lines = {
      {},
      {"--listen", "[::1]:0", "--read-only"},
      {"--token-file=C:\\Program Files\\a \"b\"\\", "--listen", "0.0.0.0:8537"},
      {"--rig", "[::1]:4533", "--swr-alarm", "2.5", "--swr-alarm-hold", "0.3", "--swr-alarm-power",
       "20", "--health-window", "7", "--health-margin", "1.2", "--swr-alarm-halt",
       "--alarm-window", "30,2"},
      {"--log", "D:\\station log.db", "--tx-threshold", "0.0000000001", "--tx-hang", "300",
       "--keep-history", "7", "--keep-transmissions", "365"},
      {"--no-log", "--tx-threshold", "10000"},
      {"--wsjtx", "--rig", "localhost"},  // --wsjtx without its value: the default
      {"--wsjtx", "239.255.0.1", "--no-log"},
      {"--n1mm", "--wsjtx", ":2238", "--sensor-name", "3=Beam \"A\" 20 m", "--sensor-name", "1=Дипол"},
  };
  lines.push_back({"--mqtt", "mqtt://u:p%40@host:1884", "--mqtt-prefix", "shack/swr",
                   "--mqtt-rate", "10", "--no-http"});
#ifndef _WIN32  // no TLS in the Windows builds
  lines.push_back({"--mqtt", "mqtts://host", "--mqtt-ca", "ca.pem", "--mqtt-rate", "4"});
#endif
  for (std::vector<std::string> line : lines) {
    line.insert(line.begin(), {"service", "install"});
    const swrctl::ParseResult given = swrctl::ParseArgs(line);
    ASSERT_TRUE(given.ok()) << given.error;
    std::vector<std::string> again = swrctl::ServeArguments(given.options);
    again.insert(again.begin(), {"service", "run"});
    const swrctl::ParseResult back = swrctl::ParseArgs(again);
    ASSERT_TRUE(back.ok()) << back.error;
    EXPECT_EQ(Fields(back.options), Fields(given.options)) << line.back();
    EXPECT_EQ(back.options.serviceVerb, "run");
  }
}

TEST(SwrctlService, WindowsQuotingKeepsEveryArgument) {
  const std::pair<const char*, const char*> cases[] = {
      {"plain", "plain"},
      {"", "\"\""},
      {"C:\\Program Files\\swrpanel\\swrctl.exe", "\"C:\\Program Files\\swrpanel\\swrctl.exe\""},
      {"C:\\no\\space\\", "C:\\no\\space\\"},
      {"C:\\with space\\", "\"C:\\with space\\\\\""},
      {"a\"b", "\"a\\\"b\""},
      {"a\\\"b", "\"a\\\\\\\"b\""},
  };
  for (const auto& c : cases) EXPECT_EQ(swrctl::WindowsQuoted(c.first), c.second) << c.first;
}

}  // namespace
