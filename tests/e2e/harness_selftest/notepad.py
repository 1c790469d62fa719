# The harness and the probe against a plain Win32 window of Wine: find it, read and write
# its text, take a screenshot that shows it, close it.
import pwte2e

with pwte2e.Test() as t:
    proc = t.start("C:\\windows\\notepad.exe", label="notepad")
    win = t.probe.find(cls="Notepad", visible=True, timeout=30)
    assert "Notepad" in win.title(), win.title()
    assert win.answers()
    t.wait_until(lambda: t.probe.foreground() == win, what="notepad in the foreground")

    edits = [c for c in win.texts() if c["class"].lower() == "edit"]
    assert len(edits) == 1, win.texts()
    edit_id = edits[0]["id"]
    # Tabs, line breaks and a non-ASCII letter must survive the probe's escaping.
    text = "Zeile 1\tTab\r\nGr\u00fc\u00dfe \\ Ende"
    win.settext(edit_id, text)
    assert win.text(edit_id) == text, repr(win.text(edit_id))
    assert win.wait_text(edit_id, contains="Ende", timeout=5) == text

    shot = t.screenshot("notepad", window=win)
    assert t.image_colors(shot) > 2, "the notepad screenshot is blank"
    whole = t.screenshot("screen")
    assert t.image_colors(whole) > 2, "the screen is blank"

    # A modified text asks whether to save it, in a dialog of the same process.
    EM_SETMODIFY, EM_GETMODIFY = 0xB9, 0xB8
    win.send(edit_id, EM_SETMODIFY, 1)
    assert win.send(edit_id, EM_GETMODIFY) == 1
    pid = win.info()["pid"]
    win.close()
    ask = t.probe.find(cls="#32770", pid=pid, visible=True, timeout=10)
    # Escape cancels the question, and with it the close.
    ask.key("ESCAPE")
    ask.wait_gone(timeout=10)
    assert win.visible()
    win.sysmenu("close")
    ask = t.probe.find(cls="#32770", pid=pid, visible=True, timeout=10)
    buttons = {c["text"].replace("&", ""): c["id"] for c in ask.texts() if c["class"].lower() == "button"}
    ask.click(buttons["Don't Save"] if "Don't Save" in buttons else buttons["No"])
    win.wait_gone(timeout=10)
    assert proc.wait(timeout=20) == 0
    assert t.probe.absent(cls="Notepad")
