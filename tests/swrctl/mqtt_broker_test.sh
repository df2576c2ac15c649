#!/bin/bash
# swrctl-demo serve --mqtt against a real broker (Debian's mosquitto on a
# loopback port of its own): discovery documents, readings at the set rate,
# commands on their topics giving the command line's bytes on the simulated
# controller, bad and retained payloads refused, the broker restarted, the
# last will after SIGKILL, a clean stop, and the read-only mode.
# Usage: mqtt_broker_test.sh SWRCTL_DEMO VERSION
demo=$1
version=$2
dir=$(mktemp -d)
broker_pid=
serve_pid=
fail() {
  echo "FAIL: $*"
  echo "--- serve's stderr:"; cat "$dir/serve.err" 2>/dev/null
  exit 1
}
cleanup() {
  exec 3>&- 2>/dev/null
  [ -n "$serve_pid" ] && kill -KILL "$serve_pid" 2>/dev/null
  [ -n "$broker_pid" ] && kill -KILL "$broker_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$dir"
}
# Every step is bounded (-W, counted loops); ctest's timeout covers the whole.
trap cleanup EXIT

for tool in /usr/sbin/mosquitto mosquitto_sub mosquitto_pub; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh installs it)"
done

start_broker() {
  printf 'listener %s 127.0.0.1\nallow_anonymous true\npersistence false\n' "$port" >"$dir/broker.conf"
  /usr/sbin/mosquitto -c "$dir/broker.conf" >"$dir/broker.log" 2>&1 &
  broker_pid=$!
  for _ in $(seq 50); do
    mosquitto_sub -h 127.0.0.1 -p "$port" -t probe -W 1 -C 1 2>/dev/null
    [ $? -eq 27 ] && return 0  # connected, and timed out waiting: the broker is up
    kill -0 "$broker_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
for _ in 1 2 3 4 5; do
  port=$((20000 + RANDOM % 40000))
  start_broker && break
  port=
done
[ -n "$port" ] || fail "mosquitto did not start: $(cat "$dir/broker.log")"

sub() { mosquitto_sub -h 127.0.0.1 -p "$port" "$@"; }
pub() { mosquitto_pub -h 127.0.0.1 -p "$port" "$@"; }
# The first message on a topic, within `seconds`.
first() { local seconds=$1; shift; sub -C 1 -W "$seconds" "$@" 2>/dev/null; }
# Waits until the retained message on `topic` is `want`.
wait_for() {
  local topic=$1 want=$2 seconds=$3 got
  for _ in $(seq "$seconds"); do
    got=$(first 1 -t "$topic")
    [ "$got" = "$want" ] && return 0
  done
  fail "$topic is '$got', not '$want', after ${seconds}s"
}

start_serve() {
  rm -f "$dir/in"
  mkfifo "$dir/in"
  SWRCTL_DEMO_CONTROL=stdin XDG_STATE_HOME="$dir" "$demo" serve --mqtt "mqtt://127.0.0.1:$port" --mqtt-prefix test/meter \
    --mqtt-rate 5 "$@" <"$dir/in" >"$dir/serve.out" 2>"$dir/serve.err" &
  serve_pid=$!
  exec 3>"$dir/in"
}
# One instruction to the simulated controller; its answer up to "ok"/"end".
control() {
  local lines
  lines=$(wc -l <"$dir/serve.out")
  echo "$1" >&3
  for _ in $(seq 50); do
    if tail -n +$((lines + 1)) "$dir/serve.out" | grep -qE '^(ok|end|unknown)$'; then
      tail -n +$((lines + 1)) "$dir/serve.out" | grep -vE '^(ok|end)$'
      return 0
    fi
    sleep 0.1
  done
  fail "the simulated controller did not answer '$1'"
}

# A retained command would be carried out again at every (re)connect: it
# is refused when the subscription delivers it.
pub -r -t test/meter/set/blocking -m ON
start_serve --no-http
wait_for test/meter/availability online 10
for _ in $(seq 30); do grep -q 'retained command' "$dir/serve.err" && break; sleep 0.1; done
grep -q 'test/meter/set/blocking: a retained command is never carried out' "$dir/serve.err" ||
  fail "the retained command was not refused"
[ -z "$(control received)" ] || fail "a retained command reached the controller: $(control received)"
pub -r -n -t test/meter/set/blocking
control "rate 50" >/dev/null

# Discovery: every document retained, one device for all of them.
sub -t 'homeassistant/+/test_meter/+/config' -v -W 2 >"$dir/discovery" 2>/dev/null
[ "$(wc -l <"$dir/discovery")" -eq 14 ] || fail "$(wc -l <"$dir/discovery") discovery documents, not 14"
for expect in \
  'sensor/test_meter/power/config .*"state_topic":"test/meter/reading".*"unit_of_measurement":"W","device_class":"power"' \
  'sensor/test_meter/swr/config .*"value_template":"\{\{ value_json.swr_value \}\}"' \
  'select/test_meter/select_sensor/config .*"command_topic":"test/meter/set/sensor".*"options":\["1","2","3"\]' \
  'select/test_meter/power_range_2/config .*"options":\["50","120","400","600","1200"\]' \
  'number/test_meter/swr_limit_3/config .*"command_topic":"test/meter/set/swr/3".*"min":1.0,"max":4.0,"step":0.1' \
  'switch/test_meter/blocking/config .*"payload_on":"ON","payload_off":"OFF"' \
  'sensor/test_meter/forward/config .*"availability":\[\{"topic":"test/meter/availability".*"topic":"test/meter/link".*"topic":"test/meter/live"' ; do
  grep -qE "$expect" "$dir/discovery" || fail "no discovery document matches $expect"
done
if grep -v "\"unique_id\":\"test_meter_[a-z_0-9]*\",\"device\":{\"identifiers\":\[\"test_meter\"\],\"name\":\"SWR meter\",\"model\":\"[^\"]*\",\"sw_version\":\"$version\"}}$" "$dir/discovery"; then
  fail "a discovery document without the one device"
fi

# Readings: the newest at the set rate (5/s) although the controller sends 50/s.
[ "$(first 2 -t test/meter/link)" = connected ] || fail "link is not retained as connected"
sub -t test/meter/reading -W 3 >"$dir/readings" 2>/dev/null
n=$(wc -l <"$dir/readings")
[ "$n" -ge 8 ] && [ "$n" -le 18 ] || fail "$n readings in 3 s at --mqtt-rate 5"
grep -qvE '^\{"time":"[^"]+","unix_ms":[0-9]+,"sensor":[123],"forward":[0-9]+,"reflected":[0-9]+,"swr":"[^"]*","power":"[^"]*","swr_value":[0-9.null]+,"power_value":[-0-9.null]+,"raw":\[[0-9,]+\]\}$' \
  "$dir/readings" && fail "a reading is not the API's JSON: $(head -1 "$dir/readings")"
[ "$(first 2 -t test/meter/live)" = true ] || fail "live is not true while readings come"

# Commands: each topic gives the bytes of the same command on the command line.
command_case() {
  local topic=$1 payload=$2 state=$3 want
  shift 3
  want=$("$demo" --verbose "$@" | sed 's/^sent //')
  control clear >/dev/null
  sub -t test/meter/result -t "test/meter/state/#" -v -C 2 -W 5 >"$dir/answer" 2>/dev/null &
  local listener=$!
  sleep 0.3
  pub -t "$topic" -m "$payload"
  wait $listener
  [ "$(control received)" = "received $want" ] || fail "$topic '$payload': the controller got '$(control received)', not '$want'"
  grep -qF "test/meter/result {\"ok\":true,\"command\":\"$1\",\"sent\":\"$want\"" "$dir/answer" ||
    fail "$topic '$payload': no result: $(cat "$dir/answer")"
  if [ -n "$state" ]; then
    grep -qxF "$state" "$dir/answer" || fail "$topic '$payload': state not '$state': $(cat "$dir/answer")"
  fi
}
command_case test/meter/set/sensor 3 "test/meter/state/sensor 3" select 3
command_case test/meter/set/power/2 600 "test/meter/state/power/2 600" power 2 600
command_case test/meter/set/swr/1 2.5 "test/meter/state/swr/1 2.5" swr 1 2.5
command_case test/meter/set/swr/3 4 "test/meter/state/swr/3 4.0" swr 3 4.0
command_case test/meter/set/blocking ON "test/meter/state/blocking ON" blocking on
command_case test/meter/set/blocking OFF "test/meter/state/blocking OFF" blocking off
command_case test/meter/command '{"command":"power","sensor":3,"watts":50}' "" power 3 50

# Bad payloads: one line each on stderr, an error result, nothing on the wire.
control clear >/dev/null
before=$(grep -c 'nothing sent$' "$dir/serve.err")
bad=0
while IFS='|' read -r topic payload; do
  pub -t "$topic" -m "$payload"
  bad=$((bad + 1))
done <<'CASES'
test/meter/set/power/2|500
test/meter/set/power/2|600.0
test/meter/set/sensor|4
test/meter/set/sensor|abc
test/meter/set/swr/1|4.1
test/meter/set/swr/1|2.55
test/meter/set/swr/4|2.0
test/meter/set/blocking|on
test/meter/set/blocking|true
test/meter/set/unknown|1
test/meter/command|{"command":"blocking","on":true,"extra":1}
test/meter/command|{"command":"select"
CASES
pub -t test/meter/set/swr/2 -m "$(head -c 2000 /dev/zero | tr '\0' 1)"
bad=$((bad + 1))
for _ in $(seq 50); do
  [ $(($(grep -c 'nothing sent$' "$dir/serve.err") - before)) -ge $bad ] && break
  sleep 0.1
done
[ $(($(grep -c 'nothing sent$' "$dir/serve.err") - before)) -eq $bad ] ||
  fail "$(($(grep -c 'nothing sent$' "$dir/serve.err") - before)) lines for $bad bad payloads"
[ -z "$(control received)" ] || fail "a bad payload reached the controller: $(control received)"

# The broker goes away and comes back: the client reconnects by itself.
kill -TERM "$broker_pid"; wait "$broker_pid" 2>/dev/null
sleep 1
start_broker || fail "mosquitto did not start again"
wait_for test/meter/availability online 15
first 3 -t test/meter/reading | grep -q '"power_value"' || fail "no readings after the broker came back"
[ "$(first 2 -t 'homeassistant/switch/test_meter/blocking/config' | head -c 1)" = "{" ] ||
  fail "discovery not published again after the reconnect"
grep -q 'mqtt: connected to mqtt://127.0.0.1' "$dir/serve.err" || fail "no log line for the connection"

# The controller unplugged: link disconnected, live false.
control unplug >/dev/null
wait_for test/meter/link disconnected 5
[ "$(first 2 -t test/meter/live)" = false ] || fail "live stays true without the controller"
control plug >/dev/null
wait_for test/meter/live true 10

# SIGKILL: the broker's last will says offline.
kill -KILL "$serve_pid"; wait "$serve_pid" 2>/dev/null
serve_pid=
exec 3>&-
wait_for test/meter/availability offline 20

# Read-only, user name and password in the URL: the controls' documents
# are removed, commands are not taken, the password never printed; a clean
# stop says offline itself.
rm -f "$dir/in"; mkfifo "$dir/in"
SWRCTL_DEMO_CONTROL=stdin "$demo" serve --mqtt "mqtt://ham:s3cret@127.0.0.1:$port" --read-only \
  --mqtt-prefix test/meter --listen 127.0.0.1:$((port + 1)) <"$dir/in" >"$dir/serve.out" 2>"$dir/serve.err" &
serve_pid=$!
exec 3>"$dir/in"
wait_for test/meter/availability online 10
[ -z "$(first 2 -t homeassistant/switch/test_meter/blocking/config)" ] || fail "read-only still offers the controls"
[ "$(first 2 -t homeassistant/sensor/test_meter/power/config | head -c 1)" = "{" ] || fail "read-only lost the sensors"
control clear >/dev/null
pub -t test/meter/set/blocking -m ON
sleep 1
[ -z "$(control received)" ] || fail "read-only took a command"
grep -q 'mqtt://ham:\*\*\*@127.0.0.1' "$dir/serve.out" || fail "the URL is not shown without its password: $(cat "$dir/serve.out")"
grep -q s3cret "$dir/serve.out" "$dir/serve.err" && fail "the password was printed"
kill -TERM "$serve_pid"
for _ in $(seq 50); do kill -0 "$serve_pid" 2>/dev/null || break; sleep 0.1; done
wait "$serve_pid"
status=$?
serve_pid=
[ $status -eq 0 ] || fail "SIGTERM: exit status $status"
[ "$(first 2 -t test/meter/availability)" = offline ] || fail "a clean stop did not say offline"
echo ok
