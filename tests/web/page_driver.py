#!/usr/bin/env python3
"""Drives the web page in headless Chromium through the DevTools protocol (over a pipe, so no
network port is opened) and checks what a person would see and do.

    page_driver.py CHECK PAGE OUT_DIR

CHECK is one of
  start   the page opens on the start screen with the warning, makes no request outside itself
          (the browser's network log), and a screenshot of it is saved as OUT_DIR/start.png;
  keys    a key starts the film; a held key is held exactly from key down to key up; the mouse
          gives its cell; "0" offers the 1024 x 768 still as a PNG download; a resized window
          refits the picture by whole pixels; Escape goes back to the start screen;
  clock   #test=clock: every frame's clock within one frame of the heard song position worked
          out from the logged audio times, and never running backwards.
Exits 0 when the check holds; prints what it found either way.
"""
import base64
import json
import select
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time


class Browser:
    """One headless Chromium with its own profile, spoken to over --remote-debugging-pipe."""

    def __init__(self, extra_flags=()):
        self.profile = tempfile.mkdtemp(prefix='vantrel-chromium-')
        to_browser_read, self.to_browser = os.pipe()
        self.from_browser, from_browser_write = os.pipe()
        flags = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
                 '--disable-component-update', '--disable-sync', '--user-data-dir=' + self.profile,
                 '--remote-debugging-pipe', '--window-size=1280,900', *extra_flags]
        if os.geteuid() == 0:
            flags.append('--no-sandbox')

        def pipes_on_3_and_4():
            # Through spare numbers first, in case either pipe already sits on 3 or 4.
            os.dup2(to_browser_read, 100)
            os.dup2(from_browser_write, 101)
            os.dup2(100, 3)
            os.dup2(101, 4)

        self.process = subprocess.Popen([shutil.which('chromium') or 'chromium', *flags, 'about:blank'],
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, preexec_fn=pipes_on_3_and_4,
                                        pass_fds=(3, 4))
        os.close(to_browser_read)
        os.close(from_browser_write)
        self.buffer = b''
        self.next_id = 0
        self.events = []
        self.session = None

    def close(self):
        try:
            self.call('Browser.close', session=False, timeout=5)
        except Exception:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self.to_browser)
        os.close(self.from_browser)
        shutil.rmtree(self.profile, ignore_errors=True)

    def _read_message(self, deadline):
        while b'\0' not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError('no answer from the browser')
            ready, _, _ = select.select([self.from_browser], [], [], left)
            if ready:
                chunk = os.read(self.from_browser, 1 << 16)
                if not chunk:
                    raise EOFError('the browser closed its pipe')
                self.buffer += chunk
        message, self.buffer = self.buffer.split(b'\0', 1)
        return json.loads(message)

    def call(self, method, params=None, session=True, timeout=30):
        self.next_id += 1
        message = {'id': self.next_id, 'method': method, 'params': params or {}}
        if session and self.session:
            message['sessionId'] = self.session
        os.write(self.to_browser, json.dumps(message).encode() + b'\0')
        deadline = time.monotonic() + timeout
        while True:
            answer = self._read_message(deadline)
            if answer.get('id') == self.next_id:
                if 'error' in answer:
                    raise RuntimeError(f'{method}: {answer["error"]}')
                return answer.get('result', {})
            if 'method' in answer:
                self.events.append(answer)

    def attach_page(self):
        targets = self.call('Target.getTargets', session=False)['targetInfos']
        page = next(t for t in targets if t['type'] == 'page')
        self.session = self.call('Target.attachToTarget', {'targetId': page['targetId'], 'flatten': True},
                                 session=False)['sessionId']
        for domain in ('Page', 'Network', 'Runtime'):
            self.call(domain + '.enable')

    def evaluate(self, expression):
        result = self.call('Runtime.evaluate', {'expression': expression, 'returnByValue': True})
        if 'exceptionDetails' in result:
            raise RuntimeError(f'{expression}: {result["exceptionDetails"]}')
        return result['result'].get('value')

    def wait_for(self, expression, timeout=30, step=0.05):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            value = self.evaluate(expression)
            if value:
                return value
            time.sleep(step)
        raise TimeoutError(f'waited {timeout} s for {expression}')

    def key(self, kind, key, code=None, text=None):
        params = {'type': kind, 'key': key, 'code': code or key}
        if text is not None and kind == 'keyDown':
            params['text'] = text
        if len(key) == 1:
            params['windowsVirtualKeyCode'] = ord(key.upper()) if key.isalpha() else ord(key)
        elif key == 'Escape':
            params['windowsVirtualKeyCode'] = 27
        self.call('Input.dispatchKeyEvent', params)

    def requests(self):
        return [e['params']['request']['url'] for e in self.events if e.get('method') == 'Network.requestWillBeSent']


def page_url(page, fragment=''):
    return 'file://' + os.path.abspath(page) + (('#' + fragment) if fragment else '')


def fail(text):
    print('FAIL: ' + text)
    return 1


def check_start(page, out_dir):
    browser = Browser()
    try:
        browser.attach_page()
        browser.call('Page.navigate', {'url': page_url(page)})
        browser.wait_for("document.readyState === 'complete' && typeof page !== 'undefined' && "
                         "page.startScreen !== null && page.startScreen.style.display !== 'none'")
        time.sleep(0.5)
        shot = browser.call('Page.captureScreenshot', {'format': 'png'})
        with open(os.path.join(out_dir, 'start.png'), 'wb') as file:
            file.write(base64.b64decode(shot['data']))
        text = browser.evaluate("document.getElementById('start').innerText")
        browser_requests = browser.requests()
        outside = [url for url in browser_requests if not url.startswith(page_url(page).split('#')[0])
                   and not url.startswith('data:') and not url.startswith('blob:')]
    finally:
        browser.close()
    print('start screen:', ' '.join(text.split()))
    print('requests:', len(browser_requests), 'outside the page:', outside)
    if 'Warning: the film flashes.' not in text or 'press a key or click to start' not in text:
        return fail('the start screen lacks the warning or the prompt')
    if outside:
        return fail('the page asked for something outside itself')
    return 0


def png_size(path):
    with open(path, 'rb') as file:
        head = file.read(24)
    if head[:8] != b'\x89PNG\r\n\x1a\n':
        return None
    return struct.unpack('>II', head[16:24])


def check_keys(page, out_dir):
    downloads = os.path.join(out_dir, 'downloads')
    os.makedirs(downloads, exist_ok=True)
    browser = Browser()
    problems = []
    try:
        browser.attach_page()
        browser.call('Browser.setDownloadBehavior', {'behavior': 'allow', 'downloadPath': downloads}, session=False)
        browser.call('Page.navigate', {'url': page_url(page, 'manual')})
        browser.wait_for("typeof page !== 'undefined' && page.startScreen !== null && "
                         "page.startScreen.style.display !== 'none'")
        browser.key('keyDown', 'Enter', text='\r')
        browser.key('keyUp', 'Enter')
        browser.wait_for('page.playing')
        held = 'Array.from(inputBytes())'
        for key, index in (('s', 0), ('z', 1), ('a', 2), ('x', 3), ('=', 8), ('-', 9), ('c', 11)):
            browser.key('keyDown', key, code='Key' + key.upper() if key.isalpha() else key, text=key)
            time.sleep(0.2)
            down = browser.evaluate(held)
            browser.key('keyUp', key, code='Key' + key.upper() if key.isalpha() else key)
            up = browser.evaluate(held)
            if down[index] != 1 or sum(down) - down[4] - down[5] != 1 or up[index] != 0:
                problems.append(f'key {key}: held {down}, released {up}')
        # The mouse: its cell, and which button alone is down.
        box = browser.evaluate('(() => { const b = page.canvas.getBoundingClientRect(); '
                               'return [b.left, b.top, b.width, b.height]; })()')
        x = box[0] + box[2] * (12.5 / 80)
        y = box[1] + box[3] * (30.5 / 50)
        browser.call('Input.dispatchMouseEvent', {'type': 'mouseMoved', 'x': x, 'y': y})
        moved = browser.evaluate(held)
        browser.call('Input.dispatchMouseEvent', {'type': 'mousePressed', 'x': x, 'y': y, 'button': 'right',
                                                  'buttons': 2, 'clickCount': 1})
        pressed = browser.evaluate(held)
        browser.call('Input.dispatchMouseEvent', {'type': 'mouseReleased', 'x': x, 'y': y, 'button': 'right',
                                                  'buttons': 0, 'clickCount': 1})
        released = browser.evaluate(held)
        if moved[4:6] != [12, 30] or pressed[7] != 1 or pressed[6] != 0 or released[7] != 0:
            problems.append(f'mouse: moved {moved}, right button {pressed}, released {released}')
        # "0": the still as a PNG download.
        browser.key('keyDown', '0', code='Digit0', text='0')
        browser.key('keyUp', '0', code='Digit0')
        deadline = time.monotonic() + 30
        still = os.path.join(downloads, 'dump.png')
        while time.monotonic() < deadline and not os.path.exists(still):
            time.sleep(0.1)
        size = png_size(still) if os.path.exists(still) else None
        if size != (1024, 768):
            problems.append(f'the still download: {size}')
        else:
            shutil.copy(still, os.path.join(out_dir, 'still.png'))
        # Resizing refits the picture by whole pixels.
        for width, height, expected in ((1400, 900, 1280), (700, 500, 640), (2000, 1300, 1920)):
            browser.call('Emulation.setDeviceMetricsOverride',
                         {'width': width, 'height': height, 'deviceScaleFactor': 1, 'mobile': False})
            time.sleep(0.2)
            shown = browser.evaluate('page.canvas.getBoundingClientRect().width')
            if shown != expected:
                problems.append(f'in a {width} x {height} window the picture is {shown} wide, not {expected}')
        browser.key('keyDown', 'Escape')
        browser.key('keyUp', 'Escape')
        back = browser.wait_for("!page.playing && page.startScreen.style.display !== 'none'", timeout=5)
        if not back:
            problems.append('Escape did not go back to the start screen')
    finally:
        browser.close()
    for problem in problems:
        print('FAIL: ' + problem)
    if not problems:
        print('keys, mouse, still, resizing and Escape as expected')
    return 1 if problems else 0


def check_clock(page, out_dir, extra_flags):
    browser = Browser(['--autoplay-policy=no-user-gesture-required', *extra_flags])
    try:
        browser.attach_page()
        browser.call('Page.navigate', {'url': page_url(page, 'test=clock')})
        result = browser.wait_for("(() => { const r = document.getElementById('result'); "
                                  "return r && r.textContent.includes('done') ? r.textContent : ''; })()",
                                  timeout=60, step=0.5)
    finally:
        browser.close()
    with open(os.path.join(out_dir, 'clock.jsonl'), 'w') as file:
        file.write(result)
    lines = [json.loads(line) for line in result.splitlines() if line.startswith('{')]
    if not lines:
        return fail('no frames logged: ' + result.strip())
    frame_ms = 1000 / 60
    worst = 0
    previous = -1
    running = 0
    for entry in lines:
        clock = entry['clockMicros'] / 1000
        if clock < previous:
            return fail(f'the clock ran backwards: {previous} -> {clock} ms')
        previous = clock
        if entry['contextTime'] is None or clock == 0:
            continue
        # The output's timestamp: the context time heard at its performance time.
        heard = ((entry['contextTime'] - entry['start']) * 1000 +
                 (entry['wall'] - entry['performanceTime']))
        worst = max(worst, abs(clock - heard))
        running += 1
    seconds = (lines[-1]['wall'] - lines[0]['wall']) / 1000
    print(f'{len(lines)} frames over {seconds:.1f} s, {running} with the song running; '
          f'largest distance from the heard position {worst:.2f} ms; last clock {previous:.0f} ms')
    if running < len(lines) / 2 or seconds < 9:
        return fail('the song did not run for most of the frames')
    if worst > frame_ms:
        return fail(f'the clock strayed {worst:.2f} ms from the heard position (one frame: {frame_ms:.2f} ms)')
    return 0


def main():
    if len(sys.argv) < 4:
        print(__doc__)
        return 2
    check, page, out_dir = sys.argv[1], sys.argv[2], sys.argv[3]
    os.makedirs(out_dir, exist_ok=True)
    if check == 'start':
        return check_start(page, out_dir)
    if check == 'keys':
        return check_keys(page, out_dir)
    if check == 'clock':
        return check_clock(page, out_dir, sys.argv[4:])
    print(__doc__)
    return 2


if __name__ == '__main__':
    sys.exit(main())
