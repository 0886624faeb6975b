#!/usr/bin/env python3
"""Runs the real program (offscreen) with one display fetching URL and reports its resident
memory at its peak, and at the moment an "iCal fetch error" line appears. The fetch counts as
done once the peak has not grown for two seconds; its time is when the peak was last reached.
Linux only.

  bench/program_feed_memory.py PROGRAM URL
"""
import json
import os
import subprocess
import sys
import tempfile
import time


def status(pid, field):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1]) / 1024
    return -1


def main():
    program, url = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as appdata:
        os.makedirs(f"{appdata}/Veltrino")
        with open(f"{appdata}/Veltrino/clock_settings.json", "w") as f:
            json.dump({"client_id": "bench", "monitors": {"0": {"enable_countdown": True, "ical_url": url}}}, f)
        out = open(f"{appdata}/stdout.txt", "w+")
        env = dict(os.environ, APPDATA=appdata, QT_QPA_PLATFORM="offscreen")
        start = time.monotonic()
        process = subprocess.Popen([program], env=env, stdout=out, stderr=subprocess.DEVNULL)
        peak, peak_at, line_seen = 0, start, None
        while time.monotonic() - peak_at < 2.0:
            time.sleep(0.01)
            now, hwm = time.monotonic(), status(process.pid, "VmHWM")
            if hwm > peak:
                peak, peak_at = hwm, now
            out.seek(0)
            text = out.read()
            if line_seen is None and "iCal fetch error" in text:
                line_seen = (text.strip(), now - start, status(process.pid, "VmRSS"), hwm)
        rest = status(process.pid, "VmRSS")
        process.terminate()
        process.wait(10)
        print(f"peak {peak:.0f} MB, last reached {peak_at - start:.2f} s after start; resident then {rest:.0f} MB")
        if line_seen:
            print(f"line after {line_seen[1]:.2f} s: {line_seen[0]!r}; resident then {line_seen[2]:.0f} MB, "
                  f"peak then {line_seen[3]:.0f} MB")


main()
