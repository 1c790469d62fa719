# What a screen reader hears of the status window: the level bars, the printer picture and
# the status icon carry their meaning as window text, in the user's language, following
# the printer as it changes.
import pwte2e

MODEL = "LX-A1"
PRINTER = "Access Laser"
PAPER, TONER, SECOND, PICTURE, ICON, MESSAGE = 312, 339, 364, 210, 381, 382


def spoken(win):
    return {i: win.text(i) for i in (PAPER, TONER, SECOND, PICTURE, ICON, MESSAGE)}


for lang, paper, drum, ready in (("en", "Paper: ", "Drum unit 40 %", "Status: ready"),
                                  ("de", "Papier: ", None, "Status: bereit")):
    with pwte2e.Test(name="e2e_access_levels-" + lang, lang=lang) as t:
        sim = t.start_simulator(MODEL)
        sim.control("set status=1000 toner=80 paperlevel=50 second=40")
        t.install(MODEL, PRINTER, "BARS1:", simulator=sim, local_timer="1")
        mon = t.start("C:\\KARVO\\%s\\pwtmon.exe" % MODEL, "/P", PRINTER)
        win = t.probe.find(title_contains=PRINTER, exe="pwtmon.exe", visible=True, timeout=60)
        t.wait_until(lambda: win.text(TONER) == "Toner 80 %", timeout=20, what="the toner bar's text")
        texts = spoken(win)
        assert texts[PAPER].startswith(paper) and texts[PAPER].endswith(", 50 %"), texts
        if drum:
            assert texts[SECOND] == drum, texts
        assert texts[SECOND].endswith(" 40 %"), texts
        assert texts[ICON] == ready, texts
        assert texts[MESSAGE] and texts[MESSAGE] in texts[PICTURE], texts

        # The printer changes; what is spoken follows.
        sim.control("set status=4002 toner=5")
        t.wait_until(lambda: win.text(TONER) == "Toner 5 %", timeout=20, what="the new toner level")
        texts = spoken(win)
        assert texts[ICON] != ready and texts[MESSAGE] in texts[PICTURE], texts
        t.screenshot("error")
        win.close()
        assert mon.wait(timeout=30) == 0
