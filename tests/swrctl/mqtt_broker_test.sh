#!/bin/bash
# swrctl-demo serve --mqtt against a real broker (Debian's mosquitto on a
# loopback port of its own): discovery documents, readings at the set rate,
# a QSO logged by the WSJT-X stand-in on PREFIX/qso with its measured power,
# commands on their topics giving the command line's bytes on the simulated
# controller, bad and retained payloads refused (also a retained one
# published while connected), 100 commands at once each carried out, the
# broker restarted, the last will after SIGKILL, a clean stop, and the
# read-only mode.
# Usage: mqtt_broker_test.sh SWRCTL_DEMO VERSION
demo=$1
version=$2
serve_cmd=("$demo")
# shellcheck source=mqtt_broker_lib.sh
source "$(dirname "$0")/mqtt_broker_lib.sh"

# A retained command would be carried out again at every (re)connect: it
# is refused when the subscription delivers it.
pub -r -t test/meter/set/blocking -m ON
# The WSJT-X stand-in's datagrams (tests/serve/wsjtx_stand_in.mjs), given as
# its functions' calls, sent to serve's --wsjtx port.
stand_in="$(cd "$(dirname "$0")/../serve" && pwd)/wsjtx_stand_in.mjs"
wsjtx_port=$(node --input-type=module -e "import { freeUdpPort } from '$stand_in'; console.log(await freeUdpPort());")
wsjtx() {
  node --input-type=module -e "import * as w from '$stand_in';
    const s = await w.standIn($wsjtx_port); for (const d of [$1]) await s.send(d); s.close();"
}
start_serve --no-http --swr-alarm 1.0 --swr-alarm-hold 0.2 --swr-alarm-power 1 \
  --wsjtx "127.0.0.1:$wsjtx_port" \
  --sensor-name 1=Dipole --sensor-name "2=40 m beam" --sensor-name 3=Loop
wait_for test/meter/availability online 60
for _ in $(seq 300); do grep -q 'retained command' "$dir/serve.err" && break; sleep 0.1; done
grep -q 'test/meter/set/blocking: a retained command is never carried out' "$dir/serve.err" ||
  fail "the retained command was not refused"
[ -z "$(control received)" ] || fail "a retained command reached the controller: $(control received)"
pub -r -n -t test/meter/set/blocking
control "rate 50" >/dev/null

# Discovery: every document retained, one device for all of them.
sub -t 'homeassistant/+/test_meter/+/config' -v -W 2 >"$dir/discovery" 2>/dev/null
[ "$(wc -l <"$dir/discovery")" -eq 21 ] || fail "$(wc -l <"$dir/discovery") discovery documents, not 21"
for expect in \
  'sensor/test_meter/power/config .*"state_topic":"test/meter/reading".*"unit_of_measurement":"W","device_class":"power"' \
  'sensor/test_meter/swr/config .*"value_template":"\{\{ value_json.swr_value \}\}"' \
  'sensor/test_meter/last_qso_power/config .*"state_topic":"test/meter/qso","value_template":"\{\{ value_json.peak_power \}\}"' \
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

grep -q '"name":"Sensor 2 (40 m beam) SWR limit"' "$dir/discovery" ||
  fail "the sensors' entities are not named by --sensor-name"

# Readings: the newest at the set rate (5/s) although the controller sends 50/s.
# (The device loop finds the controller in its own time after the start.)
wait_for test/meter/link connected 60
sub -t test/meter/reading -W 3 >"$dir/readings" 2>/dev/null
n=$(wc -l <"$dir/readings")
[ "$n" -ge 8 ] && [ "$n" -le 18 ] || fail "$n readings in 3 s at --mqtt-rate 5"
grep -qvE '^\{"time":"[^"]+","unix_ms":[0-9]+,"sensor":[123],"sensor_name":"(Dipole|40 m beam|Loop)","forward":[0-9]+,"reflected":[0-9]+,"swr":"[^"]*","power":"[^"]*","swr_value":[0-9.null]+,"power_value":[-0-9.null]+,"raw":\[[0-9,]+\]\}$' \
  "$dir/readings" && fail "a reading is not the API's JSON: $(head -1 "$dir/readings")"
[ "$(first 2 -t test/meter/live)" = true ] || fail "live is not true while readings come"

# On the air: three readings in a row with the carrier's power (bounded).
wait_on_air() {
  local on_air=0
  for _ in $(seq 150); do
    if first 2 -t test/meter/reading | grep -qE '"power_value":[1-9][0-9]'; then
      on_air=$((on_air + 1))
    else
      on_air=0
    fi
    [ "$on_air" -ge 3 ] && return 0
  done
  fail "no power on the air after tx on"
}

# A transmission, once ended, on PREFIX/transmission as the API has it (retained).
control "tx on" >/dev/null
wait_on_air
control "tx off" >/dev/null
tx=$(first 30 -t test/meter/transmission)  # after the hang time and the bridge's next pass
echo "$tx" | grep -qE '^\{"id":null,"start_unix_ms":[0-9]+,.*"peak_power":[0-9.]+,.*"cut_short":false' ||
  fail "no transmission on test/meter/transmission: '$tx'"
control "tx auto" >/dev/null

# A QSO over a transmission keyed by WSJT-X's Status on 20 m: on
# PREFIX/qso (retained) as the API has it, with the transmission's power
# (stored measured, or filled in once the transmission is written).
on_ms=$(($(date +%s%3N) - 1000))
wsjtx "w.heartbeat('WSJT-X', '2.6.1'), w.status('WSJT-X', { dialHz: 14074000, transmitting: true })"
control "tx on" >/dev/null
wait_on_air
control "tx off" >/dev/null
wsjtx "w.status('WSJT-X', { dialHz: 14074000 }), w.qsoLogged('WSJT-X', { call: 'Q1DEMO', txHz: 14075500, onMs: $on_ms, offMs: Date.now() })"
qso=
for _ in $(seq 30); do
  qso=$(first 2 -t test/meter/qso)
  echo "$qso" | grep -q '"transmissions":1,"peak_power":[0-9.]*[1-9]' && break
done
echo "$qso" | grep -qE '^\{"id":[0-9]+,"call":"Q1DEMO","grid":"JO22","band":"20m",.*"transmissions":1,"peak_power":[0-9.]+,' ||
  fail "no measured QSO on test/meter/qso: '$qso'"
wsjtx "w.close('WSJT-X')"  # no rig for the rest: the carrier alone is a transmission
control "tx auto" >/dev/null

# Commands: each topic gives the bytes of the same command on the command line.
command_case() {
  local topic=$1 payload=$2 state=$3 want
  shift 3
  want=$("$demo" --verbose "$@" | sed 's/^sent //')
  control clear >/dev/null
  listen "$dir/answer" -t test/meter/result -t "test/meter/state/#" -v -C 2 -W 30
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
test/meter/command|{"command":"power","command":"blocking","on":true}
CASES
pub -t test/meter/set/swr/2 -m "$(head -c 2000 /dev/zero | tr '\0' 1)"
bad=$((bad + 1))
for _ in $(seq 300); do
  [ $(($(grep -c 'nothing sent$' "$dir/serve.err") - before)) -ge $bad ] && break
  sleep 0.1
done
[ $(($(grep -c 'nothing sent$' "$dir/serve.err") - before)) -eq $bad ] ||
  fail "$(($(grep -c 'nothing sent$' "$dir/serve.err") - before)) lines for $bad bad payloads"
[ -z "$(control received)" ] || fail "a bad payload reached the controller: $(control received)"

# A retained command published while serve is subscribed is refused too
# (the broker keeps the flag as published for it).
before=$(grep -c 'a retained command is never carried out' "$dir/serve.err")
pub -r -t test/meter/set/blocking -m ON
for _ in $(seq 300); do
  [ "$(grep -c 'a retained command is never carried out' "$dir/serve.err")" -gt "$before" ] && break
  sleep 0.1
done
[ "$(grep -c 'a retained command is never carried out' "$dir/serve.err")" -gt "$before" ] ||
  fail "a retained command published while subscribed was not refused"
[ -z "$(control received)" ] || fail "a retained command published while subscribed was carried out"
pub -r -n -t test/meter/set/blocking

# 100 commands at once: each carried out and answered.
listen "$dir/results" -t test/meter/result -C 100 -W 60
for i in $(seq 100); do echo $((i % 3 + 1)); done | pub -q 1 -t test/meter/set/sensor -l
wait $listener
[ "$(grep -c '"ok":true' "$dir/results")" -eq 100 ] ||
  fail "$(grep -c '"ok":true' "$dir/results") of 100 commands at once answered sent: $(sort "$dir/results" | uniq -c)"
[ "$(control received | grep -c '^received ')" -eq 100 ] ||
  fail "$(control received | grep -c '^received ') of 100 commands at once reached the controller"

# The broker goes away and comes back: the client reconnects by itself.
kill -TERM "$broker_pid"; wait "$broker_pid" 2>/dev/null
sleep 1
start_broker || fail "mosquitto did not start again"
wait_for test/meter/availability online 60
first 30 -t test/meter/reading | grep -q '"power_value"' || fail "no readings after the broker came back"
[ "$(first 2 -t 'homeassistant/switch/test_meter/blocking/config' | head -c 1)" = "{" ] ||
  fail "discovery not published again after the reconnect"
grep -q 'mqtt: connected to mqtt://127.0.0.1' "$dir/serve.err" || fail "no log line for the connection"

# The controller unplugged: link disconnected, live false.
control unplug >/dev/null
wait_for test/meter/link disconnected 30
[ "$(first 2 -t test/meter/live)" = false ] || fail "live stays true without the controller"
control plug >/dev/null
wait_for test/meter/live true 60

# The SWR alarm: raised by the steady carrier, retained, lowered by the ack topic.
wait_for test/meter/alarm/state ON 30
control "tx off" >/dev/null
pub -t test/meter/alarm/ack -m ACK
wait_for test/meter/alarm/state OFF 30

# SIGKILL: the broker's last will says offline.
kill -KILL "$serve_pid"; wait "$serve_pid" 2>/dev/null
serve_pid=
exec 3>&-
wait_for test/meter/availability offline 60

# Read-only, user name and password in the URL: the controls' documents
# are removed, commands are not taken, the password never printed; a clean
# stop says offline itself.
rm -f "$dir/in"; mkfifo "$dir/in"
# Any free port for HTTP: a fixed one next to the broker's may be taken by a
# test running beside this one.
SWRCTL_DEMO_CONTROL=stdin XDG_STATE_HOME="$dir" "$demo" serve --mqtt "mqtt://ham:s3cret@127.0.0.1:$port" \
  --read-only --swr-alarm 1.0 --swr-alarm-hold 0.2 --swr-alarm-power 1 \
  --mqtt-prefix test/meter --listen 127.0.0.1:0 <"$dir/in" >"$dir/serve.out" 2>"$dir/serve.err" &
serve_pid=$!
exec 3>"$dir/in"
wait_for test/meter/availability online 60
[ -z "$(first 2 -t homeassistant/switch/test_meter/blocking/config)" ] || fail "read-only still offers the controls"
[ "$(first 2 -t homeassistant/sensor/test_meter/power/config | head -c 1)" = "{" ] || fail "read-only lost the sensors"
control clear >/dev/null
pub -t test/meter/set/blocking -m ON
sleep 1
[ -z "$(control received)" ] || fail "read-only took a command"
wait_for test/meter/alarm/state ON 60  # the controller found, the carrier held
pub -t test/meter/alarm/ack -m ACK
sleep 1
[ "$(first 2 -t test/meter/alarm/state)" = ON ] || fail "read-only took an acknowledgement"
grep -q 'mqtt://ham:\*\*\*@127.0.0.1' "$dir/serve.out" || fail "the URL is not shown without its password: $(cat "$dir/serve.out")"
grep -q s3cret "$dir/serve.out" "$dir/serve.err" && fail "the password was printed"
kill -TERM "$serve_pid"
for _ in $(seq 300); do kill -0 "$serve_pid" 2>/dev/null || break; sleep 0.1; done
wait "$serve_pid"
status=$?
serve_pid=
[ $status -eq 0 ] || fail "SIGTERM: exit status $status"
[ "$(first 2 -t test/meter/availability)" = offline ] || fail "a clean stop did not say offline"
echo ok
