// The MQTT side below the client: the broker's URL, the discovery documents,
// and messages on the command topics turned into the same bytes as the
// command line's.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "tools/swrctl/options.h"
#include "station/core/command_request.h"
#include "station/mqtt/mqtt_client.h"
#include "station/mqtt/mqtt_options.h"
#include "station/mqtt/mqtt_topics.h"

namespace station {
using namespace ::swrctl;  // the command line these cases read
namespace {

TEST(MqttUrl, ValidUrls) {
  struct Case {
    const char* text;
    bool tls;
    const char* host;
    unsigned short port;
    const char* user;
    const char* password;
    bool hasPassword;
  } cases[] = {
      {"mqtt://broker", false, "broker", 1883, "", "", false},
      {"mqtts://broker.lan", true, "broker.lan", 8883, "", "", false},
      {"mqtt://10.0.0.5:1884/", false, "10.0.0.5", 1884, "", "", false},
      {"mqtt://[::1]:1883", false, "::1", 1883, "", "", false},
      {"mqtt://ham@h", false, "h", 1883, "ham", "", false},
      {"mqtt://ham:@h", false, "h", 1883, "ham", "", true},
      // Percent-encoded, and an '@' inside the password.
      {"mqtt://r%40dio:p%3Aa@ss@h:2", false, "h", 2, "r@dio", "p:a@ss", true},
  };
  for (const Case& c : cases) {
    MqttUrl url;
    std::string error;
    ASSERT_TRUE(ParseMqttUrl(c.text, url, error)) << c.text << ": " << error;
    EXPECT_EQ(url.tls, c.tls) << c.text;
    EXPECT_EQ(url.host, c.host) << c.text;
    EXPECT_EQ(url.port, c.port) << c.text;
    EXPECT_EQ(url.user, c.user) << c.text;
    EXPECT_EQ(url.password, c.password) << c.text;
    EXPECT_EQ(url.hasPassword, c.hasPassword) << c.text;
  }
}

TEST(MqttUrl, RefusedUrlsNeverQuoteThePassword) {
  for (const char* text :
       {"broker", "http://broker", "tcp://broker:1883", "mqtt://", "mqtt://:1883", "mqtt://h:0",
        "mqtt://h:65536", "mqtt://h:", "mqtt://h:12a", "mqtt://h/path", "mqtt://bad host",
        "mqtt://h;rm", "mqtt://[::1", "mqtt://[::1]x", "mqtt://[zz]:1", "mqtt://@h",
        "mqtt://u:s3cret%zz@h", "mqtt://u:s3cret%0a@h", "mqtt://u:s3cret@bad host"}) {
    MqttUrl url;
    std::string error;
    EXPECT_FALSE(ParseMqttUrl(text, url, error)) << text;
    EXPECT_FALSE(error.empty()) << text;
    EXPECT_EQ(error.find("s3cret"), std::string::npos) << error;
  }
}

TEST(MqttUrl, ShownWithoutThePassword) {
  MqttUrl url;
  std::string error;
  ASSERT_TRUE(ParseMqttUrl("mqtts://ham:s3cret@[fe80::1]", url, error));
  EXPECT_EQ(ShownUrl(url), "mqtts://ham:***@[fe80::1]:8883");
  ASSERT_TRUE(ParseMqttUrl("mqtt://ham@h", url, error));
  EXPECT_EQ(ShownUrl(url), "mqtt://ham@h:1883");
}

// A message on a command topic as the report it puts on the wire, or the
// error that keeps it off.
std::string Outcome(const std::string& topic, const std::string& payload) {
  const MqttTopics topics("shack/swr");
  const CommandRequest request = ParseMqttCommand(topics, topic, payload);
  if (!request.ok()) return "error: " + request.error;
  const swr::CommandReport report = ReportFor(request.command);
  return HexBytes(report.data(), report.size());
}

std::string CommandLine(const std::vector<std::string>& args) {
  const ParseResult parsed = ParseArgs(args);
  EXPECT_TRUE(parsed.ok()) << parsed.error;
  const swr::CommandReport report = ReportFor(parsed.options.command);
  return HexBytes(report.data(), report.size());
}

TEST(MqttCommands, TheCommandLinesBytes) {
  struct Case {
    const char* topic;
    const char* payload;
    std::vector<std::string> args;
  } cases[] = {
      {"shack/swr/set/sensor", "2", {"select", "2"}},
      {"shack/swr/set/power/1", "1200", {"power", "1", "1200"}},
      {"shack/swr/set/power/3", "50", {"power", "3", "50"}},
      {"shack/swr/set/swr/2", "2.5", {"swr", "2", "2.5"}},
      {"shack/swr/set/swr/1", "1", {"swr", "1", "1.0"}},
      // Home Assistant's number sends floats as Python prints them.
      {"shack/swr/set/swr/3", "1.2000000000000002", {"swr", "3", "1.2"}},
      {"shack/swr/set/swr/3", "4.0", {"swr", "3", "4.0"}},
      {"shack/swr/set/blocking", "ON", {"blocking", "on"}},
      {"shack/swr/set/blocking", "OFF", {"blocking", "off"}},
      {"shack/swr/command", R"({"command":"power","sensor":2,"watts":600})", {"power", "2", "600"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Outcome(c.topic, c.payload), CommandLine(c.args)) << c.topic << " " << c.payload;
  }
}

TEST(MqttCommands, BadPayloadsAndTopicsNeverMakeACommand) {
  struct Case {
    const char* topic;
    std::string payload;
    const char* error;
  } cases[] = {
      {"shack/swr/set/power/2", "500", "maximum power must be 50, 120, 400, 600 or 1200 (watts), not '500'"},
      {"shack/swr/set/power/2", "600.0", "watts must be a whole number, not '600.0'"},
      {"shack/swr/set/power/2", "6e2", "watts must be a whole number, not '6e2'"},
      {"shack/swr/command", R"({"command":"power","command":"blocking","on":true})",
       "field 'command' is given twice"},
      {"shack/swr/set/power/2", "-50", "maximum power must be 50, 120, 400, 600 or 1200 (watts), not '-50'"},
      {"shack/swr/set/power/2", "[600]", "watts must be a whole number, not '[600]'"},
      {"shack/swr/set/sensor", "0", "sensor must be 1, 2 or 3, not '0'"},
      {"shack/swr/set/sensor", "--help", "sensor must be a whole number, not '--help'"},
      {"shack/swr/set/swr/1", "0.9", "SWR limit must be 1.0 to 4.0 in steps of 0.1, not '0.9'"},
      {"shack/swr/set/swr/1", "2.55", "SWR limit must be 1.0 to 4.0 in steps of 0.1, not '2.55'"},
      {"shack/swr/set/swr/1", "nan", "SWR limit must be 1.0 to 4.0 in steps of 0.1, not 'nan'"},
      {"shack/swr/set/blocking", "1", "blocking must be ON or OFF, not '1'"},
      {"shack/swr/set/power/0", "600", "no such command topic"},
      {"shack/swr/set/power/4", "600", "no such command topic"},
      {"shack/swr/set/power/12", "600", "no such command topic"},
      {"shack/swr/set/power", "600", "no such command topic"},
      {"shack/swr/set/swr/1/x", "2.0", "no such command topic"},
      {"shack/swr/reading", "{}", "no such command topic"},
      {"shack/swr/command", R"({"command":"swr","sensor":1})", "missing field 'limit'"},
      {"shack/swr/command", std::string(kMaxCommandPayload + 1, ' '),
       "the payload is longer than 1024 bytes"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Outcome(c.topic, c.payload), std::string("error: ") + c.error)
        << c.topic << " " << c.payload.substr(0, 40);
  }
}

// A wrong operand is refused with one sentence whichever front end read
// it: the command line, the JSON command and a set topic.
TEST(MqttCommands, OneRefusalPerOperandForEveryFrontEnd) {
  struct Case {
    std::vector<std::string> args;
    const char* json;
    const char* topic;
    const char* payload;
  } cases[] = {
      {{"select", "4"}, R"({"command":"select","sensor":4})", "set/sensor", "4"},
      {{"power", "2", "500"}, R"({"command":"power","sensor":2,"watts":500})", "set/power/2", "500"},
      {{"swr", "3", "4.1"}, R"({"command":"swr","sensor":3,"limit":4.1})", "set/swr/3", "4.1"},
      {{"swr", "1", "0"}, R"({"command":"swr","sensor":1,"limit":"0"})", "set/swr/1", "0"},
  };
  for (const Case& c : cases) {
    const std::string line = ParseArgs(c.args).error;
    EXPECT_NE(line, "") << c.json;
    EXPECT_EQ(ParseCommandRequest(c.json).error, line);
    EXPECT_EQ(Outcome(std::string("shack/swr/") + c.topic, c.payload), "error: " + line);
  }
}

TEST(MqttCommands, StateAfterAWrite) {
  const MqttTopics topics("swrpanel");
  const auto state = [&](const std::vector<std::string>& args) {
    const MqttMessage m = StateAfter(topics, ParseArgs(args).options.command);
    EXPECT_FALSE(m.retained);
    return m.topic + " " + m.payload;
  };
  EXPECT_EQ(state({"power", "3", "120"}), "swrpanel/state/power/3 120");
  EXPECT_EQ(state({"swr", "1", "4"}), "swrpanel/state/swr/1 4.0");
  EXPECT_EQ(state({"swr", "2", "1.7"}), "swrpanel/state/swr/2 1.7");
  EXPECT_EQ(state({"blocking", "on"}), "swrpanel/state/blocking ON");
  EXPECT_EQ(state({"select", "2"}), "swrpanel/state/sensor 2");
}

TEST(MqttDiscovery, OneDeviceWithUniqueEntities) {
  const MqttTopics topics("shack/swr");
  const std::vector<MqttMessage> all = DiscoveryMessages(topics, true, "1.2.3");
  std::set<std::string> ids, topicsSeen;
  for (const MqttMessage& m : all) {
    EXPECT_TRUE(m.retained);
    EXPECT_EQ(m.topic.compare(0, 14, "homeassistant/"), 0) << m.topic;
    EXPECT_NE(m.topic.find("/shack_swr/"), std::string::npos) << m.topic;
    EXPECT_TRUE(topicsSeen.insert(m.topic).second) << m.topic;
    const nlohmann::json c = nlohmann::json::parse(m.payload);
    EXPECT_TRUE(ids.insert(c.at("unique_id").get<std::string>()).second);
    EXPECT_EQ(c.at("device").at("identifiers"), nlohmann::json::array({"shack_swr"}));
    EXPECT_EQ(c.at("device").at("sw_version"), "1.2.3");
    EXPECT_EQ(c.at("availability").at(0).at("topic"), "shack/swr/availability");
    if (c.contains("command_topic") && c.at("command_topic") != topics.alarmAck) {
      const std::string topic = c.at("command_topic").get<std::string>();
      EXPECT_NE(ParseMqttCommand(topics, topic, "1").error, "no such command topic") << topic;
    }
  }
  EXPECT_EQ(all.size(), 21u);

  // Read-only: the same documents, the controls' ones empty (removed).
  const std::vector<MqttMessage> readOnly = DiscoveryMessages(topics, false, "1.2.3");
  ASSERT_EQ(readOnly.size(), all.size());
  int controls = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(readOnly[i].topic, all[i].topic);
    const bool control = all[i].payload.find("command_topic") != std::string::npos;
    controls += control;
    EXPECT_EQ(readOnly[i].payload.empty(), control) << all[i].topic;
  }
  EXPECT_EQ(controls, 9);
}

TEST(MqttDiscovery, PowerIsMeasuredInWattsFromTheReadingsNumber) {
  for (const MqttMessage& m : DiscoveryMessages(MqttTopics("swrpanel"), true, "1")) {
    if (m.topic != "homeassistant/sensor/swrpanel/power/config") continue;
    const nlohmann::json c = nlohmann::json::parse(m.payload);
    EXPECT_EQ(c.at("unit_of_measurement"), "W");
    EXPECT_EQ(c.at("state_topic"), "swrpanel/reading");
    EXPECT_EQ(c.at("value_template"), "{{ value_json.power_value }}");
    EXPECT_EQ(c.at("availability_mode"), "all");
    return;
  }
  FAIL() << "no power sensor";
}

}  // namespace
}  // namespace station
