#!/usr/bin/env python3
"""Opens an exported site in headless Chromium and checks it from the page itself.

Usage: browse_site.py PAGE QUERY=EXPECTED_HREF... [--heading TEXT] [--screenshot FILE]
For each QUERY it types the text into the search box and expects a hit linking to
EXPECTED_HREF; with --heading, that the page's h1 reads TEXT; then it checks that a 320 pixel wide viewport scrolls no sideways and that the
dark scheme changes the colours. With --screenshot it saves the page at 800 pixels as PNG.
Talks to the browser over --remote-debugging-pipe, so no port and no network are involved.
Prints one line per check; exits 1 on any failure, 77 when there is no Chromium.
"""
import base64
import json
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import time


class Browser:
    def __init__(self, binary, profile):
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()

        def pipes():
            os.dup2(to_browser_r, 3)
            os.dup2(from_browser_w, 4)

        args = [binary, "--headless", "--remote-debugging-pipe", "--disable-gpu",
                "--no-first-run", "--no-default-browser-check", "--disable-extensions",
                "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--hide-scrollbars", "--user-data-dir=" + profile,
                "about:blank"]
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")
        self.process = subprocess.Popen(args, preexec_fn=pipes, pass_fds=(3, 4),
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.next_id = 0
        self.buffer = b""
        self.session = None

    def send(self, method, params=None, session=True, timeout=30):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session and self.session:
            message["sessionId"] = self.session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + timeout
        while True:
            while b"\0" not in self.buffer:
                if time.monotonic() > deadline:
                    raise RuntimeError(f"no answer to {method}")
                chunk = os.read(self.from_browser, 1 << 16)
                if not chunk:
                    raise RuntimeError("the browser closed its pipe")
                self.buffer += chunk
            raw, self.buffer = self.buffer.split(b"\0", 1)
            answer = json.loads(raw)
            if answer.get("id") == self.next_id:
                if "error" in answer:
                    raise RuntimeError(f"{method}: {answer['error']}")
                return answer.get("result", {})

    def open(self, url):
        target = self.send("Target.createTarget", {"url": "about:blank"}, session=False)
        attached = self.send("Target.attachToTarget",
                             {"targetId": target["targetId"], "flatten": True}, session=False)
        self.session = attached["sessionId"]
        self.send("Page.enable")
        self.go(url)

    def go(self, url):
        self.send("Page.navigate", {"url": url})
        self.wait("document.readyState === 'complete'")

    def evaluate(self, expression):
        result = self.send("Runtime.evaluate", {"expression": expression,
                                                "returnByValue": True, "awaitPromise": True})
        if "exceptionDetails" in result:
            raise RuntimeError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def wait(self, condition, seconds=10):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if self.evaluate(f"!!({condition})"):
                return True
            time.sleep(0.05)
        return False

    def close(self):
        try:
            self.send("Browser.close", session=False, timeout=5)
        except (RuntimeError, OSError):
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def search(browser, query):
    """Types query into the search box as a user would and gives the hits' links."""
    browser.evaluate("(() => { const form = document.querySelector('form.search');"
                     " form.querySelector('ul').textContent = '';"
                     " const box = form.querySelector('input'); box.value = ''; box.focus(); })()")
    browser.send("Input.insertText", {"text": query})
    browser.wait("document.querySelector('form.search ul').textContent !== ''", seconds=5)
    return browser.evaluate("[...document.querySelectorAll('form.search ul a')]"
                            ".map(a => a.getAttribute('href'))")


def main():
    args = sys.argv[1:]
    screenshot = None
    if "--screenshot" in args:
        at = args.index("--screenshot")
        screenshot = args[at + 1]
        del args[at:at + 2]
    heading = None
    if "--heading" in args:
        at = args.index("--heading")
        heading = args[at + 1]
        del args[at:at + 2]
    page = pathlib.Path(args[0]).resolve().as_uri()
    queries = [a.split("=", 1) for a in args[1:]]
    binary = shutil.which("chromium") or shutil.which("chromium-browser")
    if not binary:
        print("no chromium")
        return 77
    failures = 0

    def report(ok, text):
        nonlocal failures
        print(("ok: " if ok else "FAILED: ") + text)
        failures += 0 if ok else 1

    with tempfile.TemporaryDirectory() as profile:
        browser = Browser(binary, profile)
        try:
            browser.open(page)
            report(browser.evaluate("!document.querySelector('form.search').hidden"),
                   "the search box shows")
            if heading is not None:
                shown = browser.evaluate("document.querySelector('h1').textContent")
                report(shown == heading, f"the heading reads {shown!r}")
            for query, expected in queries:
                hits = search(browser, query)
                report(expected in hits, f"search '{query}' finds {expected} among {hits}")
            browser.send("Emulation.setDeviceMetricsOverride",
                         {"width": 320, "height": 640, "deviceScaleFactor": 1, "mobile": True})
            browser.go(page)
            overflow = browser.evaluate("document.documentElement.scrollWidth - "
                                        "document.documentElement.clientWidth")
            report(overflow <= 0, f"at 320 pixels nothing scrolls sideways ({overflow} px)")
            light = browser.evaluate("getComputedStyle(document.body).backgroundColor")
            browser.send("Emulation.setEmulatedMedia",
                         {"features": [{"name": "prefers-color-scheme", "value": "dark"}]})
            dark = browser.evaluate("getComputedStyle(document.body).backgroundColor")
            report(light != dark, f"light {light} and dark {dark} differ")
            if screenshot:
                browser.send("Emulation.setEmulatedMedia",
                             {"features": [{"name": "prefers-color-scheme", "value": "light"}]})
                browser.send("Emulation.setDeviceMetricsOverride",
                             {"width": 800, "height": 640, "deviceScaleFactor": 1,
                              "mobile": False})
                browser.go(page)
                height = browser.evaluate("document.documentElement.scrollHeight")
                browser.send("Emulation.setDeviceMetricsOverride",
                             {"width": 800, "height": min(int(height), 1400),
                              "deviceScaleFactor": 1, "mobile": False})
                shot = browser.send("Page.captureScreenshot", {"format": "png"})
                pathlib.Path(screenshot).write_bytes(base64.b64decode(shot["data"]))
        finally:
            browser.close()
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
