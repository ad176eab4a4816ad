#!/usr/bin/env bash
# lumora as a catalogue worker, run as batch engines run it: a list read from standard input,
# run twice (the second run skips what exists), two processes at once on the same list and
# folder, a worker killed with SIGKILL mid-render and its leftovers, and GNU Parallel splitting
# the list into shards. Every event is a JSON line; every output a valid video; none is written
# twice.
#
#   workers_test.sh LUMORA
set -euo pipefail
lumora=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
# shellcheck source=catalogue_lib.sh
. "$here/catalogue_lib.sh"

work=$(mktemp -d /tmp/lumora-workers-XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"

small=(--size 64x48 --fps 10 --preset ultrafast --progress json)
make_songs songs 6 2 >songs.txt
# The list as people write it: a comment, blank lines, a Windows line end.
{
    echo "# the label's spring releases"
    head -n 3 songs.txt
    echo
    printf '%s\r\n' "$(sed -n 4p songs.txt)"
    echo "   "
    tail -n 2 songs.txt
} >list.txt

echo "== a list on standard input, then the same run again"
"$lumora" render --inputs-from - -o 'out/{index}-{name}.mp4' "${small[@]}" <list.txt 2>run1.json ||
    fail "the first run failed: $(cat run1.json)"
[ "$(count_events "done" run1.json | wc -l)" -eq 6 ] || fail "not every song done: $(cat run1.json)"
for i in 1 2 3 4 5 6; do
    f=$(ls out/"$i"-song"$i".*) || fail "no output for place $i"
    valid_video "$f" || fail "$f is not a valid video"
done
events run1.json | grep -q '^summary' || fail "no summary"
python3 -c '
import json, sys
s = [json.loads(l) for l in open("run1.json")][-1]
assert s["event"] == "summary" and (s["files"], s["done"], s["failed"], s["skipped"]) == (6, 6, 0, 0), s
d = [e for e in map(json.loads, open("run1.json")) if e["event"] == "done"]
assert all(e["size"] > 0 and e["output"].startswith("out/") for e in d), d
' || fail "the first run's events"
"$lumora" render --inputs-from list.txt -o 'out/{index}-{name}.mp4' "${small[@]}" 2>run2.json ||
    fail "the second run failed"
[ "$(events run2.json | awk '$1 == "skipped" && $4 == "exists"' | wc -l)" -eq 6 ] ||
    fail "the second run did not skip every song: $(cat run2.json)"
[ "$(events run2.json | grep -c '^started')" -eq 0 ] || fail "the second run rendered again"

echo "== a failed input: reported as one event, the others go on, exit status 1"
printf '%s\nmissing.flac\n' "$(head -n 1 songs.txt)" >bad.txt
status=0
"$lumora" render --inputs-from bad.txt -o 'bad/{name}.mp4' "${small[@]}" 2>bad.json || status=$?
[ "$status" -eq 1 ] || fail "a failed input gave exit status $status"
events bad.json | grep -q '^failed 2 missing.flac' || fail "no failed event: $(cat bad.json)"
events bad.json | grep -q '^done 1 ' || fail "the good input was not done: $(cat bad.json)"

echo "== two processes at once on the same list and folder"
for n in 1 2 3; do
    rm -rf both
    "$lumora" render --inputs-from list.txt -o 'both/{name}.mp4' "${small[@]}" 2>a.json &
    a=$!
    "$lumora" render --inputs-from list.txt -o 'both/{name}.mp4' "${small[@]}" 2>b.json &
    b=$!
    wait "$a" || fail "the first of two failed: $(cat a.json)"
    wait "$b" || fail "the second of two failed: $(cat b.json)"
    count_events "done" a.json b.json >done.txt
    [ "$(wc -l <done.txt)" -eq 6 ] || fail "round $n: not every song done once: $(cat done.txt)"
    awk '$1 != 1 { exit 1 }' done.txt || fail "round $n: a song rendered twice: $(cat done.txt)"
    for f in both/*.mp4; do valid_video "$f" || fail "round $n: $f is not valid"; done
    [ -z "$(find both -name '.*')" ] || fail "round $n: leftovers: $(find both -name '.*')"
done

echo "== a worker killed with SIGKILL mid-render, a second one meanwhile, then a new run"
ffmpeg -v error -f lavfi -i "sine=f=330:d=120" long.flac
"$lumora" render long.flac -o killed/long.mp4 --size 320x240 --fps 30 --progress json \
    2>killed.json &
victim=$!
for _ in $(seq 400); do
    [ "$(grep -c '"event":"progress"' killed.json)" -ge 2 ] && break
    sleep 0.05
done
[ "$(grep -c '"event":"progress"' killed.json)" -ge 2 ] || fail "the long render never made progress"
# Meanwhile another worker given the same output skips it and says why.
"$lumora" render long.flac -o killed/long.mp4 --size 320x240 --fps 30 --progress json \
    2>busy.json || fail "the second worker failed"
events busy.json | grep -q '^skipped 1 long.flac busy' || fail "not skipped as busy: $(cat busy.json)"
kill -KILL "$victim"
wait "$victim" 2>/dev/null || true
# Progress at most once a second, with the frames so far, the speed and the time left.
python3 -c '
import json
p = [e for e in map(json.loads, open("killed.json")) if e["event"] == "progress"]
assert all(e["fps"] > 0 and e["eta"] > 0 and 0 < e["frames"] < e["total"] for e in p), p
assert all(b["time"] - a["time"] >= 0.99 and b["frames"] > a["frames"] for a, b in zip(p, p[1:])), p
' || fail "the progress events: $(cat killed.json)"
[ ! -e killed/long.mp4 ] || fail "a killed render left a file under the output's name"
compgen -G "killed/.long.mp4.part-*" >/dev/null || fail "no leftover to clean (the test no longer kills mid-render)"
# A later run takes the abandoned lock, replaces the leftover and leaves nothing else behind.
"$lumora" render long.flac -o killed/long.mp4 --size 64x48 --fps 10 --duration 3 \
    --progress json 2>again.json || fail "the run after the kill failed: $(cat again.json)"
valid_video killed/long.mp4 || fail "the output after the kill is not valid"
[ "$(ls -A killed)" = "long.mp4" ] || fail "leftovers after the new run: $(ls -A killed)"

echo "== an overwrite (-y) killed mid-render keeps the old output; a later run cleans up"
before=$(frames_digest killed/long.mp4)
"$lumora" render long.flac -o killed/long.mp4 -y --size 320x240 --fps 30 --progress json \
    2>overwrite.json &
victim=$!
for _ in $(seq 400); do
    grep -q '"event":"progress"' overwrite.json && break
    sleep 0.05
done
grep -q '"event":"progress"' overwrite.json || fail "the overwrite never made progress"
kill -KILL "$victim"
wait "$victim" 2>/dev/null || true
[ "$(frames_digest killed/long.mp4)" = "$before" ] || fail "a killed overwrite changed the output"
compgen -G "killed/.long.mp4.part-*" >/dev/null || fail "no leftover from the killed overwrite"
"$lumora" render long.flac -o killed/long.mp4 --size 64x48 --progress json 2>skip.json ||
    fail "the run after the killed overwrite failed"
events skip.json | grep -q '^skipped 1 long.flac exists' || fail "not skipped: $(cat skip.json)"
[ "$(ls -A killed)" = "long.mp4" ] || fail "leftovers after the skip: $(ls -A killed)"

echo "== GNU Parallel: four shards of the list, two at a time, give the first run's outputs"
parallel -j 2 --halt now,fail=1 "$lumora" render --inputs-from list.txt --shard '{}/4' \
    -o "'par/{index}-{name}.mp4'" "${small[@]}" 2>par.json ::: 1 2 3 4 ||
    fail "a shard failed: $(cat par.json)"
count_events "done" par.json >done.txt
[ "$(wc -l <done.txt)" -eq 6 ] && awk '$1 != 1 { exit 1 }' done.txt ||
    fail "the shards did not render every song once: $(cat done.txt)"
for f in out/*.mp4; do
    [ "$(frames_digest "$f")" = "$(frames_digest "par/$(basename "$f")")" ] ||
        fail "$f differs from GNU Parallel's"
done
echo "PASS"
