#!/usr/bin/env python3
"""Browser test of router-view's page: headless Chromium, driven over the DevTools protocol on a
pipe (no network port, no downloads), works the page's own controls and compares what the page
shows with the report.

usage: browser_test.py --view ROUTER_VIEW --problem FILE (--report FILE | --router ROUTER)
                       --out DIR [--name NAME] [--screenshot-step N] [--expect-failed ID]
                       [--expect-violations]

Exit status 0 pass, 1 fail, 77 skipped (no Chromium on this machine).
"""
import argparse
import base64
import fcntl
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def find_chromium():
    configured = os.environ.get("CHROMIUM")
    if configured:
        return configured if shutil.which(configured) else None
    for name in ("chromium", "chromium-browser", "google-chrome", "google-chrome-stable"):
        path = shutil.which(name)
        if path:
            return path
    return None


# ---- report, read here on its own so that the page is compared with the text itself ----

def read_report(text):
    """{id: {"solved": bool, "paths": [[path per subnet] per net], "act": {t: set}}}"""
    subs = {}
    cur = None
    net = -1
    prev_header = None
    step = None
    for line in text.splitlines():
        m = re.match(r"--- Solving subproblem \[(-?\d+)\] ---$", line)
        if m:
            cur = {"solved": False, "paths": [], "act": {}}
            subs[int(m.group(1))] = cur
            prev_header = None
            continue
        if cur is None:
            continue
        if re.match(r"\*\*\* Subproblem \[\d+\] solved! \*\*\*$", line):
            cur["solved"] = True
            continue
        if not cur["solved"]:
            continue
        m = re.match(r"net\[(\d+)\]:\d+$", line)
        if m:
            net = int(m.group(1))
            if net == prev_header:
                cur["paths"][net].append([])
            else:
                cur["paths"].append([[]])
            prev_header = net
            continue
        m = re.match(r"\t(\d+):\((-?\d+),(-?\d+)\)$", line)
        if m:
            cur["paths"][net][-1].append((int(m.group(2)), int(m.group(3))))
            continue
        m = re.match(r"\[t = (\d+)\]$", line)
        if m:
            step = int(m.group(1))
            continue
        if line.startswith("Act:\t"):
            cells = re.findall(r"\((-?\d+),(-?\d+)\)", line)
            cur["act"][step] = {(int(x), int(y)) for x, y in cells}
    return subs


# ---- DevTools protocol over --remote-debugging-pipe: NUL-terminated JSON messages ----

class Browser:
    def __init__(self, chromium, profile):
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()
        args = [chromium, "--headless", "--disable-gpu", "--no-first-run",
                "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--disable-extensions", "--user-data-dir=" + profile,
                "--remote-debugging-pipe", "--window-size=1300,900", "about:blank"]
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            args.insert(1, "--no-sandbox")

        def wire_fds():
            # Chromium reads commands on fd 3 and answers on fd 4; move both ends clear of
            # 3 and 4 first so that neither dup2 overwrites the other.
            reads = fcntl.fcntl(to_browser_r, fcntl.F_DUPFD, 10)
            writes = fcntl.fcntl(from_browser_w, fcntl.F_DUPFD, 10)
            os.dup2(reads, 3)
            os.dup2(writes, 4)

        # Only inheritable descriptors (0-2 and the two dup2 copies) survive the exec.
        self.proc = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL, preexec_fn=wire_fds,
                                     close_fds=False)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.buffer = b""
        self.next_id = 0
        self.events = []
        self.session = None

    def _read_message(self, deadline):
        while b"\0" not in self.buffer:
            if time.time() > deadline:
                fail("Chromium did not answer in time")
            chunk = os.read(self.from_browser, 1 << 16)
            if not chunk:
                fail("Chromium closed the DevTools pipe")
            self.buffer += chunk
        raw, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(raw)

    def call(self, method, params=None, session=True, timeout=60):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session and self.session:
            message["sessionId"] = self.session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        deadline = time.time() + timeout
        while True:
            reply = self._read_message(deadline)
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    fail("%s: %s" % (method, reply["error"]))
                return reply.get("result", {})
            self.events.append(reply)

    def wait_event(self, method, timeout=60):
        deadline = time.time() + timeout
        while True:
            for i, event in enumerate(self.events):
                if event.get("method") == method:
                    del self.events[i]
                    return event
            self.events.append(self._read_message(deadline))

    def attach(self):
        targets = self.call("Target.getTargets", session=False)["targetInfos"]
        pages = [t for t in targets if t["type"] == "page"]
        if not pages:
            target = self.call("Target.createTarget", {"url": "about:blank"}, session=False)
            target_id = target["targetId"]
        else:
            target_id = pages[0]["targetId"]
        self.session = self.call("Target.attachToTarget", {"targetId": target_id, "flatten": True},
                                 session=False)["sessionId"]
        self.call("Page.enable")
        self.call("Runtime.enable")
        self.call("Emulation.setDeviceMetricsOverride",
                  {"width": 1300, "height": 900, "deviceScaleFactor": 1, "mobile": False})

    def js(self, expression):
        result = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": True})
        if "exceptionDetails" in result:
            fail("page script error: %s" % result["exceptionDetails"])
        return result["result"].get("value")

    def open(self, path):
        self.call("Page.navigate", {"url": "file://" + os.path.abspath(path)})
        self.wait_event("Page.loadEventFired")
        if self.js("document.body.getAttribute('data-ready')") != "1":
            fail("the page did not finish its set-up: " + path)

    def key(self, key, code, keycode):
        for kind in ("keyDown", "keyUp"):
            self.call("Input.dispatchKeyEvent", {"type": kind, "key": key, "code": code,
                                                 "windowsVirtualKeyCode": keycode})

    def click(self, selector):
        box = self.js("(() => { const r = document.querySelector(%s).getBoundingClientRect();"
                      " return [r.x + r.width / 2, r.y + r.height / 2]; })()" % json.dumps(selector))
        for kind in ("mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent", {"type": kind, "x": box[0], "y": box[1],
                                                   "button": "left", "clickCount": 1})

    def screenshot(self, path):
        data = self.call("Page.captureScreenshot", {"format": "png"})["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def close(self):
        try:
            self.call("Browser.close", session=False, timeout=10)
        except (SystemExit, OSError):
            pass
        try:
            self.proc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


# ---- what the page shows ----

def page_state(browser):
    return browser.js("""(() => {
      const board = document.getElementById('chip');
      const drops = [...document.querySelectorAll('#layer-droplets .droplet')].map((g) => ({
        net: +g.dataset.net, subnets: g.dataset.subnets, x: +g.dataset.x, y: +g.dataset.y,
        label: g.querySelector('text').textContent }));
      const act = [...document.querySelectorAll('#layer-act .act')].map((r) => [+r.dataset.x, +r.dataset.y]);
      return { step: +board.dataset.step, sub: +board.dataset.subproblem, drops, act,
               stepText: document.getElementById('stepnum').textContent,
               playing: board.dataset.playing };
    })()""")


def expected_droplets(paths, t):
    want = set()
    for net, subnets in enumerate(paths):
        for j, path in enumerate(subnets):
            if t < len(path):
                want.add((net, j, path[t][0], path[t][1]))
    return want


def merge_record(subnets, wat):
    """(subnet, step) of a three-pin net's merge record, or None. The report shows the droplet
    routed first (the source nearer the target, pin 0 on a tie) on its partner's cell one step
    before the partner arrives; the page shows the cell it really held. Droplets that drain into
    the reservoir have no record."""
    if len(subnets) != 2 or not subnets[0] or not subnets[1]:
        return None
    target = subnets[1][-1]
    if target == wat:
        return None
    dist = lambda p, q: abs(p[0] - q[0]) + abs(p[1] - q[1])
    first = 1 if dist(subnets[0][0], target) > dist(subnets[1][0], target) else 0
    f, s = subnets[first], subnets[1 - first]
    arrival = len(s)
    while arrival > 0 and s[arrival - 1] == target:
        arrival -= 1
    m = arrival - 1
    if arrival == len(s) or m < 0 or m + 1 >= len(f) or f[m] != s[m]:
        return None
    return first, m


def compare_step(browser, sub_id, sub, t, T):
    state = page_state(browser)
    where = "subproblem %d, step %d" % (sub_id, t)
    if state["step"] != t or state["sub"] != sub_id:
        fail("%s: the page shows subproblem %s step %s" % (where, state["sub"], state["step"]))
    if state["stepText"] != "step %d / %d" % (t, T):
        fail("%s: step number reads %r" % (where, state["stepText"]))
    shown = set()
    for d in state["drops"]:
        for j in d["subnets"].split():
            key = (d["net"], int(j), d["x"], d["y"])
            if key in shown:
                fail("%s: droplet %s drawn twice" % (where, key))
            shown.add(key)
    want = expected_droplets(sub["paths"], t)
    # At a merge record the droplet stands on a cell next to (or on) its cells before and after.
    for net, subnets in enumerate(sub["paths"]):
        record = merge_record(subnets, sub["wat"])
        if record is None or record[1] != t:
            continue
        j, m = record
        path = subnets[j]
        want.discard((net, j, path[m][0], path[m][1]))
        real = [k for k in shown if k[0] == net and k[1] == j]
        if len(real) != 1:
            fail("%s: net %d droplet %d drawn %d times" % (where, net, j, len(real)))
        cell = real[0][2:]
        near = lambda q: abs(q[0] - cell[0]) + abs(q[1] - cell[1]) <= 1
        if (m > 0 and not near(path[m - 1])) or not near(path[m + 1]):
            fail("%s: net %d droplet %d on %s, not next to its cells before and after" %
                 (where, net, j, cell))
        shown.discard(real[0])
    if shown != want:
        fail("%s: droplets on the page %s, in the report %s" % (where, sorted(shown), sorted(want)))
    # Two droplets of one three-pin net carry distinct labels until they are drawn as one.
    for d in state["drops"]:
        net_paths = sub["paths"][d["net"]]
        if len(net_paths) == 2 and len(d["subnets"].split()) == 1:
            if d["label"] != "%d%s" % (d["net"], "ab"[int(d["subnets"])]):
                fail("%s: droplet of net %d subnet %s labelled %r" %
                     (where, d["net"], d["subnets"], d["label"]))
    act = {tuple(c) for c in state["act"]}
    want_act = sub["act"].get(t, set()) if t >= 1 else set()
    if act != want_act:
        fail("%s: actuated electrodes on the page %s, in the report %s" %
             (where, sorted(act), sorted(want_act)))
    return len(state["drops"])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--view", required=True)
    parser.add_argument("--problem", required=True)
    parser.add_argument("--report")
    parser.add_argument("--router")
    parser.add_argument("--out", required=True)
    parser.add_argument("--name", default="view")
    parser.add_argument("--screenshot-step", type=int, default=-1)
    parser.add_argument("--expect-failed", type=int, default=-1)
    parser.add_argument("--expect-violations", action="store_true")
    args = parser.parse_args()

    chromium = find_chromium()
    if chromium is None:
        print("SKIP: Chromium not found (install Debian's chromium, or set CHROMIUM)")
        sys.exit(SKIP)
    os.makedirs(args.out, exist_ok=True)

    report_path = args.report
    if report_path is None:
        report_path = os.path.join(args.out, args.name + ".report")
        env = dict(os.environ, ROUTER_SEED="7")
        with open(report_path, "w") as out:
            run = subprocess.run([args.router, args.problem], stdout=out, stderr=subprocess.PIPE,
                                 env=env, timeout=300)
        if run.returncode != 0:
            fail("router exited %d: %s" % (run.returncode, run.stderr.decode(errors="replace")))
    page = os.path.join(args.out, args.name + ".html")
    run = subprocess.run([args.view, args.problem, report_path, "-o", page],
                         stderr=subprocess.PIPE, timeout=120)
    if run.returncode != 0:
        fail("router-view exited %d: %s" % (run.returncode, run.stderr.decode(errors="replace")))
    with open(report_path, errors="replace") as f:
        report = read_report(f.read())
    T = None
    with open(args.problem) as f:
        text = f.read()
        m = re.search(r"TIMECONSTRAINT:\s*(-?\d+)", text)
        T = int(m.group(1))
        wat = tuple(int(v) for v in re.search(r"WAT:\s*(-?\d+)\s+(-?\d+)", text).groups())
    for sub in report.values():
        sub["wat"] = wat

    profile = tempfile.mkdtemp(prefix="router-view-test-")
    browser = Browser(chromium, profile)
    try:
        browser.attach()
        browser.open(page)
        # Anything from the input files must have stayed text.
        if browser.js("document.querySelectorAll('img, iframe, object, embed').length") != 0:
            fail("input text became markup")
        if browser.js("document.querySelectorAll('script').length") != 2:
            fail("input text became a script element")

        options = browser.js("[...document.querySelectorAll('#sub option')].map(o => o.textContent)")
        if len(options) != len(report):
            fail("selector offers %d subproblems, report holds %d" % (len(options), len(report)))
        if args.expect_failed >= 0:
            banner = browser.js("document.getElementById('failed').textContent")
            if "subproblem %d" % args.expect_failed not in banner or "route failed" not in banner:
                fail("failed run not announced: %r" % banner)
            if not any(o.endswith("(route failed)") and " %d " % args.expect_failed in o + " "
                       for o in options):
                fail("the failed subproblem is not marked in the selector: %r" % options)

        shot_taken = False
        for index, (sub_id, sub) in enumerate(report.items()):
            browser.js("(() => { const s = document.getElementById('sub'); s.value = '%d';"
                       " s.dispatchEvent(new Event('change')); })()" % index)
            if not sub["solved"]:
                notice = browser.js("document.getElementById('notice').textContent")
                if "could not be routed" not in notice:
                    fail("subproblem %d: unsolved but the page says %r" % (sub_id, notice))
                if page_state(browser)["drops"]:
                    fail("subproblem %d: unsolved but droplets are drawn" % sub_id)
                continue
            compare_step(browser, sub_id, sub, 0, T)
            # Arrow keys, three steps.
            browser.js("document.activeElement && document.activeElement.blur()")
            for t in range(1, 4):
                browser.key("ArrowRight", "ArrowRight", 39)
                compare_step(browser, sub_id, sub, t, T)
            browser.key("ArrowLeft", "ArrowLeft", 37)
            compare_step(browser, sub_id, sub, 2, T)
            # The next button.
            browser.click("#next")
            compare_step(browser, sub_id, sub, 3, T)
            # An arrow key on the focused slider steps once, not twice.
            browser.js("document.getElementById('slider').focus()")
            browser.key("ArrowRight", "ArrowRight", 39)
            compare_step(browser, sub_id, sub, 4, T)
            browser.key("ArrowLeft", "ArrowLeft", 37)
            compare_step(browser, sub_id, sub, 3, T)
            # The slider, to steps chosen around every arrival, the merges and the end.
            chosen = {T // 2, T}
            for subnets in sub["paths"]:
                for path in subnets:
                    last = len(path) - 1
                    chosen.update(t for t in (last, last + 1) if 0 <= t <= T)
                if len(subnets) == 2:
                    a, b = subnets
                    n = min(len(a), len(b))
                    m = n - 1
                    while m > 0 and a[m - 1] == b[m - 1]:
                        m -= 1
                    chosen.update(t for t in (m - 1, m, m + 1) if 0 <= t <= T)
            arrivals = []
            for subnets in sub["paths"]:
                for path in subnets:
                    t = len(path) - 1
                    while t > 0 and path[t - 1] == path[t]:
                        t -= 1
                    arrivals.append(t)
            chosen.update(t for t in arrivals if 0 <= t <= T)
            for t in sorted(chosen):
                browser.js("(() => { const s = document.getElementById('slider'); s.value = '%d';"
                           " s.dispatchEvent(new Event('input')); })()" % t)
                compare_step(browser, sub_id, sub, t, T)
            # Play from step 0 at a slow speed (a pause click must land well before the end)
            # until the page has moved on by itself, then pause.
            browser.key("Home", "Home", 36)
            compare_step(browser, sub_id, sub, 0, T)
            browser.js("(() => { const s = document.getElementById('speed'); s.value = '2';"
                       " s.dispatchEvent(new Event('change')); })()")
            browser.click("#play")
            if page_state(browser)["playing"] != "1":
                fail("subproblem %d: play did not start" % sub_id)
            deadline = time.time() + 60
            while page_state(browser)["step"] < 1:
                if time.time() > deadline:
                    fail("subproblem %d: play did not advance" % sub_id)
                time.sleep(0.05)
            browser.click("#play")
            state = page_state(browser)
            if state["playing"] != "0":
                fail("subproblem %d: pause did not stop playing" % sub_id)
            compare_step(browser, sub_id, sub, state["step"], T)
            # Each listed violation jumps to its step and outlines its cells; a stray actuation
            # next to a droplet is marked on the board at that step.
            violations = browser.js("[...document.querySelectorAll('#violations button')]"
                                    ".map(b => [+b.dataset.step, b.textContent])")
            if args.expect_violations and not violations:
                fail("subproblem %d: no violation listed" % sub_id)
            for index, (vstep, text) in enumerate(violations[:20]):
                browser.click("#violations li:nth-child(%d) button" % (index + 1))
                state = page_state(browser)
                if vstep >= 0 and state["step"] != vstep:
                    fail("subproblem %d: violation %r shows step %d" % (sub_id, text, state["step"]))
                cells = re.findall(r"\((-?\d+),(-?\d+)\)", text)
                marks = browser.js("document.querySelectorAll('#layer-marks .mark').length")
                if vstep >= 0 and cells and marks == 0:
                    fail("subproblem %d: violation %r outlines no cell" % (sub_id, text))
                if "stray" in text:
                    x, y = cells[0]
                    near = browser.js("document.querySelectorAll('#layer-act .stray-near[data-x=\"%s\"]"
                                      "[data-y=\"%s\"]').length" % (x, y))
                    if near != 1:
                        fail("subproblem %d: stray actuation (%s,%s) not marked at step %d" %
                             (sub_id, x, y, vstep))
                compare_step(browser, sub_id, sub, state["step"], T)
            if not shot_taken:
                # By default the busiest step: the most actuated electrodes, the earliest of them.
                t = args.screenshot_step
                if t < 0:
                    t = max(range(T + 1), key=lambda s: (len(sub["act"].get(s, ())), -s))
                browser.js("(() => { const s = document.getElementById('slider'); s.value = '%d';"
                           " s.dispatchEvent(new Event('input')); })()" % t)
                compare_step(browser, sub_id, sub, t, T)
                shot = os.path.join(args.out, args.name + ".png")
                browser.screenshot(shot)
                print("screenshot of subproblem %d, step %d: %s" % (sub_id, t, shot))
                shot_taken = True
        print("PASS: %s" % page)
    finally:
        browser.close()
        shutil.rmtree(profile, ignore_errors=True)


main()
