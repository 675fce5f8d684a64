#!/usr/bin/env python3
"""Browser test of router-view's page: headless Chromium, driven over the DevTools protocol on a
pipe (no network port, no downloads), works the page's own controls and compares what the page
shows with the report.

usage: browser_test.py --view ROUTER_VIEW --problem FILE (--report FILE | --router ROUTER)
                       --out DIR [--name NAME] [--screenshot-step N] [--expect-failed ID]
                       [--expect-failure TEXT]... [--expect-violations] [--expect-all-names]
                       [--large-board]

--expect-failure TEXT: the failed-subproblem banner and the unsolved subproblem's verdict hold
TEXT (the net, why its routing ended, the hint).

--expect-all-names: every pin's name is on the board at the fitted size.
--large-board: the board fills the window, names are left to hovering until zoomed in, and
zooming shows them without overlaps.

Exit status 0 pass, 1 fail, 77 skipped (no Chromium on this machine).
"""
import argparse
import base64
import fcntl
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time

SKIP = 77
WINDOW = (1300, 900)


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
    """{id: {"solved": bool, "paths": [[path per subnet] per net], "act": {t: set},
    "lines": {t: ({(y, value)}, {(x, value)})}}}"""
    subs = {}
    cur = None
    net = -1
    prev_header = None
    step = None
    for line in text.splitlines():
        m = re.match(r"--- Solving subproblem \[(-?\d+)\] ---$", line)
        if m:
            cur = {"solved": False, "paths": [], "act": {}, "lines": {}}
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
        m = re.match(r"(ROW|COL):\t(.*)$", line)
        if m:
            entries = {(int(n), v) for n, v in re.findall(r"\((\d+)=([HL])\) ", m.group(2))}
            rows, cols = cur["lines"].setdefault(step, (set(), set()))
            (rows if m.group(1) == "ROW" else cols).update(entries)
            continue
        if line.startswith("Act:\t"):
            cells = re.findall(r"\((-?\d+),(-?\d+)\)", line)
            cur["act"][step] = {(int(x), int(y)) for x, y in cells}
    return subs


def read_pins(text):
    """[[[(name, x, y) per pin] per net] per subproblem], from the problem file's tokens."""
    tokens = text.split()
    subs = []
    for i, tok in enumerate(tokens):
        if tok == "BEGIN" and tokens[i + 1:i + 2] == ["SUBPROBLEM"]:
            subs.append([])
        elif tok == "NET" and subs:
            subs[-1].append([])
        elif tok == "PIN" and subs and subs[-1] and i + 3 < len(tokens):
            subs[-1][-1].append((tokens[i + 1], int(tokens[i + 2]), int(tokens[i + 3])))
    return subs


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        fail("%s is not a PNG file" % path)
    return struct.unpack(">II", head[16:24])


# ---- DevTools protocol over --remote-debugging-pipe: NUL-terminated JSON messages ----

class Browser:
    def __init__(self, chromium, profile):
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()
        args = [chromium, "--headless", "--disable-gpu", "--no-first-run",
                "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--disable-extensions", "--user-data-dir=" + profile,
                "--remote-debugging-pipe", "--window-size=%d,%d" % WINDOW, "about:blank"]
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
                  {"width": WINDOW[0], "height": WINDOW[1], "deviceScaleFactor": 1,
                   "mobile": False})

    def js(self, expression):
        result = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": True})
        if "exceptionDetails" in result:
            fail("page script error: %s" % result["exceptionDetails"])
        return result["result"].get("value")

    def open(self, path, ready=True):
        url = path if path == "about:blank" else "file://" + os.path.abspath(path)
        self.call("Page.navigate", {"url": url})
        self.wait_event("Page.loadEventFired")
        if ready and self.js("document.body.getAttribute('data-ready')") != "1":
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

    def hover(self, selector):
        """Moves the mouse onto the middle of the element, scrolled into view first."""
        box = self.js("(() => { const e = document.querySelector(%s); e.scrollIntoView({block:"
                      " 'nearest'}); const r = e.getBoundingClientRect();"
                      " return [r.x + r.width / 2, r.y + r.height / 2]; })()" % json.dumps(selector))
        self.call("Input.dispatchMouseEvent", {"type": "mouseMoved", "x": box[0], "y": box[1]})

    def move_away(self):
        self.call("Input.dispatchMouseEvent", {"type": "mouseMoved", "x": 1, "y": 1})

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
      const lines = (kind) => [...document.querySelectorAll('#layer-lines .' + kind)].map(
          (r) => [+r.dataset.line, r.dataset.value]);
      return { step: +board.dataset.step, sub: +board.dataset.subproblem, drops, act,
               rows: lines('hline'), cols: lines('vline'),
               stepText: document.getElementById('stepnum').textContent,
               stepInfo: document.getElementById('stepinfo').textContent,
               playing: board.dataset.playing };
    })()""")


# Text on the board as drawn: names, axis numbers and the reservoir's mark stand still, droplet
# labels and violation marks move with the step; each kind must stay clear of its own kind.
LABELS_JS = """(() => {
  const shown = (e) => { const s = getComputedStyle(e), r = e.getBoundingClientRect();
                         return s.display !== 'none' && s.visibility !== 'hidden' && r.width > 0; };
  const boxes = (sel) => [...document.querySelectorAll(sel)].filter(shown).map((e) => {
    const r = e.getBoundingClientRect();
    return { text: e.textContent, layer: e.closest('g[id]').id, x: r.left, y: r.top,
             w: r.width, h: r.height }; });
  return { fixed: boxes('#layer-axes text, #layer-blocks text, #layer-wat text, #layer-pins text'),
           moving: boxes('#layer-droplets text, #layer-marks text'),
           hover: boxes('#layer-hover text') };
})()"""

LAYOUT_JS = """(() => {
  const r = (id) => { const b = document.getElementById(id).getBoundingClientRect();
                      return { x: b.left, y: b.top, w: b.width, h: b.height }; };
  const box = document.getElementById('board'), page = document.documentElement;
  return { board: r('board'), chip: r('chip'), side: r('side'), layout: r('layout'),
           cell: +document.getElementById('chip').dataset.cell, vw: innerWidth, vh: innerHeight,
           pageW: page.scrollWidth, clientW: page.clientWidth,
           scrollW: box.scrollWidth, scrollH: box.scrollHeight, boxW: box.clientWidth,
           boxH: box.clientHeight,
           names: [...document.querySelectorAll('#layer-pins text.pinname')].map((t) => t.textContent),
           pins: document.querySelectorAll('#layer-pins .pin').length,
           note: (document.getElementById('namesnote') || {}).textContent || '',
           zoom: (document.getElementById('zoomnum') || {}).textContent || '' };
})()"""


def overlapping(boxes, slack=0.5):
    pairs = []
    for i, a in enumerate(boxes):
        for b in boxes[i + 1:]:
            if (a["x"] + slack < b["x"] + b["w"] and b["x"] + slack < a["x"] + a["w"] and
                    a["y"] + slack < b["y"] + b["h"] and b["y"] + slack < a["y"] + a["h"]):
                pairs.append((a, b))
    return pairs


def check_labels(browser, where):
    labels = browser.js(LABELS_JS)
    for kind in ("fixed", "moving", "hover"):
        bad = overlapping(labels[kind])
        if bad:
            a, b = bad[0]
            fail("%s: %d pair(s) of labels overlap, e.g. %r (%s) and %r (%s)" %
                 (where, len(bad), a["text"], a["layer"], b["text"], b["layer"]))
    # Axis numbers keep a gap of most of their height between neighbours.
    axis = [b for b in labels["fixed"] if b["layer"] == "layer-axes"]
    bottom = max((b["y"] for b in axis), default=0)
    across = sorted((b for b in axis if b["y"] == bottom), key=lambda b: b["x"])
    down = sorted((b for b in axis if b["y"] != bottom), key=lambda b: b["y"])
    for a, b in zip(across, across[1:]):
        if b["x"] - (a["x"] + a["w"]) < 0.8 * a["h"]:
            fail("%s: axis numbers %s and %s crowd (%.1f px apart)" %
                 (where, a["text"], b["text"], b["x"] - a["x"] - a["w"]))
    for a, b in zip(down, down[1:]):
        if b["y"] - (a["y"] + a["h"]) < 0.8 * a["h"]:
            fail("%s: axis numbers %s and %s crowd (%.1f px apart)" %
                 (where, a["text"], b["text"], b["y"] - a["y"] - a["h"]))
    return labels


def check_screenshot(browser, path, where):
    browser.screenshot(path)
    size = png_size(path)
    if size != WINDOW:
        fail("%s: screenshot is %dx%d, the window %dx%d" % ((where,) + size + WINDOW))
    if os.path.getsize(path) < 10000:
        fail("%s: screenshot %s is almost empty (%d bytes)" % (where, path, os.path.getsize(path)))


def check_layout(browser, where):
    """The page never scrolls sideways; the board's own box scrolls when it is larger."""
    lay = browser.js(LAYOUT_JS)
    if lay["pageW"] > lay["clientW"]:
        fail("%s: the page is %d px wide in a %d px window" % (where, lay["pageW"], lay["clientW"]))
    if lay["side"]["y"] > lay["board"]["y"] + 1:
        fail("%s: the side panel moved below the board" % where)
    return lay


def check_fills_window(browser, where):
    """The whole board in view, as large as the window allows beside the narrowest side panel
    (340 px, page padding 16 px, gaps 16 px, the board's frame 7 px a side)."""
    lay = check_layout(browser, where)
    room_w = lay["clientW"] - 16 - 16 - 340 - 16 - 14
    room_h = lay["vh"] - lay["chip"]["y"] - 12 - 7
    if lay["chip"]["w"] < 0.95 * room_w and lay["chip"]["h"] < 0.95 * room_h:
        fail("%s: the board is %dx%d px in a room of %dx%d" %
             (where, lay["chip"]["w"], lay["chip"]["h"], room_w, room_h))
    if lay["chip"]["y"] + lay["chip"]["h"] > lay["vh"] or lay["scrollW"] > lay["boxW"] + 1 or \
            lay["scrollH"] > lay["boxH"] + 1:
        fail("%s: the fitted board does not fit the window: %s" % (where, lay))
    return lay


def resize(browser, width, height):
    before = browser.js(LAYOUT_JS)["cell"]
    browser.call("Emulation.setDeviceMetricsOverride",
                 {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})
    deadline = time.time() + 10
    while browser.js("innerWidth") != width or browser.js(LAYOUT_JS)["cell"] == before:
        if time.time() > deadline:
            fail("the board kept %d px per cell in a %dx%d window" % (before, width, height))
        time.sleep(0.05)


def check_large_board(browser, args, pins, sub_id, sub, t, T):
    """Fitted, the board fills the window beside the panel, in a larger window too; names wait
    for hovering or zooming."""
    where = "subproblem %d, fitted" % sub_id
    lay = check_fills_window(browser, where)
    resize(browser, 1920, 1080)
    check_fills_window(browser, where + " to 1920x1080")
    compare_step(browser, sub_id, sub, t, T)
    resize(browser, WINDOW[0], WINDOW[1])
    if browser.js(LAYOUT_JS)["cell"] != lay["cell"]:
        fail("%s: back in the first window the cell is not %d px again" % (where, lay["cell"]))
    if lay["names"]:
        fail("%s: %d pin names drawn at %d px per cell" % (where, len(lay["names"]), lay["cell"]))
    if "hover" not in lay["note"]:
        fail("%s: no hint about hovering: %r" % (where, lay["note"]))
    fit_cell = lay["cell"]

    # Hovering a pin that no droplet covers shows its name, and only while hovered.
    covered = {(d["x"], d["y"]) for d in page_state(browser)["drops"]}
    free = [(i, k) for i, net in enumerate(pins) for k, (_, x, y) in enumerate(net)
            if (x, y) not in covered]
    if not free:
        fail("%s: every pin is under a droplet" % where)
    i, k = free[0]
    browser.hover('#layer-pins .pin[data-net="%d"][data-pin="%d"]' % (i, k))
    shown = [b["text"] for b in browser.js(LABELS_JS)["hover"]]
    if shown != [pins[i][k][0]]:
        fail("%s: hovering pin %d of net %d shows %r, not %r" % (where, k, i, shown, pins[i][k][0]))
    browser.move_away()
    if browser.js(LABELS_JS)["hover"]:
        fail("%s: the pin's name stays after the mouse left" % where)
    # Hovering a net in the list names all its pins, clear of each other.
    busiest = max(range(len(pins)), key=lambda n: len(pins[n]))
    browser.hover("#nets li:nth-child(%d)" % (busiest + 1))
    check_labels(browser, where + ", net %d hovered" % busiest)
    shown = sorted(b["text"] for b in browser.js(LABELS_JS)["hover"])
    if shown != sorted(name for name, _, _ in pins[busiest]):
        fail("%s: hovering net %d names %r" % (where, busiest, shown))
    browser.move_away()
    browser.js("window.scrollTo(0, 0)")

    # Zoomed in until names are drawn: clear of each other, every pin named or counted as left
    # out, the board scrolling in its own box.
    clicks = 0
    while browser.js(LAYOUT_JS)["cell"] < 24:
        clicks += 1
        if clicks > 8:
            fail("%s: eight zoom steps did not reach 24 px per cell" % where)
        browser.click("#zoom-in")
    where = "subproblem %d, zoomed to %s" % (sub_id, browser.js(LAYOUT_JS)["zoom"])
    compare_step(browser, sub_id, sub, t, T)
    lay = check_layout(browser, where)
    if lay["cell"] <= fit_cell:
        fail("%s: zooming in left the cell at %d px" % (where, lay["cell"]))
    if not lay["names"]:
        fail("%s: no pin names at %d px per cell" % (where, lay["cell"]))
    left_out = re.match(r"(\d+) pin names? left out", lay["note"])
    missing = lay["pins"] - len(lay["names"])
    if missing != (int(left_out.group(1)) if left_out else 0):
        fail("%s: %d of %d pins unnamed, the note says %r" % (where, missing, lay["pins"], lay["note"]))
    if len(lay["names"]) * 2 < lay["pins"]:
        fail("%s: only %d of %d pin names placed" % (where, len(lay["names"]), lay["pins"]))
    if lay["scrollW"] <= lay["boxW"] or lay["scrollH"] <= lay["boxH"]:
        fail("%s: the zoomed board does not scroll in its box" % where)
    check_labels(browser, where)
    shot = os.path.join(args.out, args.name + "_zoomed.png")
    check_screenshot(browser, shot, where)
    print("screenshot zoomed to %s: %s" % (lay["zoom"], shot))
    browser.key("0", "Digit0", 48)
    if browser.js(LAYOUT_JS)["cell"] != fit_cell:
        fail("subproblem %d: key 0 did not return to the fitted size" % sub_id)
    compare_step(browser, sub_id, sub, t, T)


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
    # Step t shows the droplets at time t and the lines of block [t = t], which moved them
    # there, and says so.
    if t == 0:
        want_info = "droplets at time 0, on their sources; no lines: nothing has moved yet"
    else:
        want_info = ("droplets at time %d; lines and electrodes of block [t = %d], which moved "
                     "them from time %d to %d" % (t, t, t - 1, t))
    if state["stepInfo"] != want_info:
        fail("%s: the step reads %r, not %r" % (where, state["stepInfo"], want_info))
    want_rows, want_cols = sub["lines"].get(t, (set(), set())) if t >= 1 else (set(), set())
    rows = {(y, v) for y, v in state["rows"]}
    cols = {(x, v) for x, v in state["cols"]}
    if rows != want_rows or cols != want_cols:
        fail("%s: lines on the page rows %s columns %s, block [t = %d] rows %s columns %s" %
             (where, sorted(rows), sorted(cols), t, sorted(want_rows), sorted(want_cols)))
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
    check_labels(browser, where)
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
    parser.add_argument("--expect-failure", action="append", default=[])
    parser.add_argument("--expect-violations", action="store_true")
    parser.add_argument("--expect-all-names", action="store_true")
    parser.add_argument("--large-board", action="store_true")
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
    with open(args.problem, errors="replace") as f:
        problem_text = f.read()
    m = re.search(r"TIMECONSTRAINT:\s*(-?\d+)", problem_text)
    T = int(m.group(1))
    problem_pins = read_pins(problem_text)
    wat = tuple(int(v) for v in re.search(r"WAT:\s*(-?\d+)\s+(-?\d+)", problem_text).groups())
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
        if args.expect_failure:
            banner = browser.js("document.getElementById('failed').textContent")
            for text in args.expect_failure:
                if text not in banner:
                    fail("the failed-subproblem banner lacks %r: %r" % (text, banner))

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
                verdict = browser.js("document.getElementById('verdict').textContent")
                for text in args.expect_failure:
                    if text not in verdict:
                        fail("subproblem %d: the verdict lacks %r: %r" % (sub_id, text, verdict))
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
                check_screenshot(browser, shot, "subproblem %d, step %d" % (sub_id, t))
                print("screenshot of subproblem %d, step %d: %s" % (sub_id, t, shot))
                shot_taken = True
                lay = check_layout(browser, "subproblem %d" % sub_id)
                if args.expect_all_names and lay["pins"] != len(lay["names"]):
                    fail("subproblem %d: %d of %d pins named at %d px per cell" %
                         (sub_id, len(lay["names"]), lay["pins"], lay["cell"]))
                if args.large_board:
                    check_large_board(browser, args, problem_pins[sub_id - 1], sub_id, sub, t, T)
        # A link to a step opens that subproblem and step: "#sub=<id>&step=<n>"; an id that the
        # page lacks opens the first subproblem, a step past T shows step T.
        ids = list(report)
        for sub_id, asked, want_id, want_step in ((ids[-1], min(5, T), ids[-1], min(5, T)),
                                                  (max(ids) + 1, T + 7, ids[0], T)):
            browser.open("about:blank", ready=False)
            browser.open("%s#sub=%d&step=%d" % (page, sub_id, asked))
            if report[want_id]["solved"]:
                compare_step(browser, want_id, report[want_id], want_step, T)
            else:
                state = page_state(browser)
                if (state["sub"], state["step"]) != (want_id, want_step):
                    fail("#sub=%d&step=%d shows subproblem %d step %d" %
                         (sub_id, asked, state["sub"], state["step"]))
        print("PASS: %s" % page)
    finally:
        browser.close()
        shutil.rmtree(profile, ignore_errors=True)


main()
