#!/usr/bin/python3
"""Generation benchmark: Storemill against Hugo (and vipsthumbnail for photographs), in one run.

    bench.py [--categories 20] [--sub-categories 10] [--items 50] [--rounds 1]
             [--photo-items 1000] [--photo-size 1600x1200] [--no-photos] [--quick] [--work DIR]
    bench.py --scale [--rounds 1] [--work DIR]

With --scale: the 100,000-item catalog (20 x 50 x 100); its full generation
against copying the finished store (cp -r and sync), the no-change run, the run
after one changed price, and the peak memory of each.

Text store: a synthetic catalog of categories x sub categories x items (two
options each, descriptions with an e-mail and a web address) and a Hugo site of
the same pages. Measured: Storemill's full generation (fresh program directory,
no display), its no-change regeneration and the files that one rewrote
(modification time, size and inode of every file before and after), Hugo's
build of the site from scratch, and the peak memory of each run
(/usr/bin/time -v). With --rounds N each timing is the best of N.

Photo store: a catalog of --photo-items items, each with its own JPEG
photograph of --photo-size. Measured: full generation with the photographs, the
same catalog without them (the difference is the time spent making item images
and thumbnails), and vipsthumbnail making the same two sizes of the same
photographs at the same JPEG qualities.
"""

import argparse
import os
import platform
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)

import synthetic  # noqa: E402

STOREMILL = os.path.join(REPO, "build", "storemill")
DEFAULT_DAT = os.path.join(REPO, "build", "share", "storemill", "default.dat")
DEMO_SOURCE = os.path.join(REPO, "examples", "demo", "catalog.json")
TIME = "/usr/bin/time"

ITEM_IMAGE_LIMIT = 600
THUMBNAIL_LIMIT = 100
ITEM_QUALITY_FACTOR = 75      # the items' "Image Quality", the catalog default
THUMBNAIL_QUALITY_FACTOR = 64  # thumbnails are always written with this factor

TARGET_FULL = 0.5        # full generation <= 0.5 x Hugo
TARGET_NO_CHANGE = 0.2   # no-change regeneration <= 0.2 x Hugo, rewriting no page
TARGET_PEAK_MB = 200
TARGET_PHOTOS = 1.2      # item images and thumbnails <= 1.2 x vipsthumbnail
TARGET_SCALE_FULL = 1.0       # --scale: full generation <= 1.0 x copying the finished store (cp -r + sync)
TARGET_SCALE_AGAIN_S = 1.0    # --scale: a no-change run, and a run after one changed price, under 1 s
TARGET_SCALE_PEAK_MB = 150    # --scale: peak memory, at any catalog size


def jpeg_quality(factor):
    """The JPEG quality the program writes for a quality factor (2 best .. 255)."""
    f = min(255, max(2, factor))
    return 100 - ((f - 2) * 99 + 253 // 2) // 253


def bench_preferences():
    """The demo store's preferences (ordering on, cookies, server addresses, the
    default template's look), with the image limits of the photo benchmarks."""
    import json
    with open(DEMO_SOURCE, encoding="utf-8") as f:
        prefs = json.load(f)["preferences"]
    prefs.update({
        "Store Name": "Benchmark Store",
        "Preferences item image  max width": ITEM_IMAGE_LIMIT,
        "Preferences item image  max height": ITEM_IMAGE_LIMIT,
        "Preferences item thumbnail max width": THUMBNAIL_LIMIT,
        "Preferences item thumbnail max height": THUMBNAIL_LIMIT,
    })
    return prefs


class Measured:
    def __init__(self, seconds, peak_kb, status, stderr):
        self.seconds, self.peak_kb, self.status, self.stderr = seconds, peak_kb, status, stderr

    @property
    def peak_mb(self):
        return self.peak_kb / 1024.0


def measure(command, env=None, cwd=None, scratch=None):
    """Runs command under /usr/bin/time -v: wall seconds, peak resident KB, exit status."""
    report = os.path.join(scratch or tempfile.gettempdir(), "time-v.txt")
    start = time.perf_counter()
    proc = subprocess.run([TIME, "-v", "-o", report] + command, env=env, cwd=cwd, stdin=subprocess.DEVNULL,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    seconds = time.perf_counter() - start
    peak = 0
    with open(report, encoding="utf-8", errors="replace") as f:
        m = re.search(r"Maximum resident set size \(kbytes\): (\d+)", f.read())
        if m:
            peak = int(m.group(1))
    return Measured(seconds, peak, proc.returncode, proc.stderr.decode("utf-8", "replace"))


def headless_env(home):
    env = dict(os.environ)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
        env.pop(name, None)
    env["STOREMILL_HOME"] = home
    return env


def snapshot(directory):
    state = {}
    for root, _, files in os.walk(directory):
        for name in files:
            path = os.path.join(root, name)
            st = os.stat(path)
            state[os.path.relpath(path, directory)] = (st.st_mtime_ns, st.st_size, st.st_ino)
    return state


def rewritten(before, after):
    return sorted(path for path, state in after.items() if before.get(path) != state)


def is_page(path):
    return path.endswith(".html")


def is_order_form(path):
    return os.path.basename(path) in ("initialorderform.html", "orderform.html")


def fail(what, run):
    print("\n%s failed (exit status %d):\n%s" % (what, run.status, run.stderr[-3000:]), file=sys.stderr)
    sys.exit(1)


class StoremillRunner:
    """Runs generation of a pristine catalog in a fresh program directory under work."""

    def __init__(self, work, name):
        self.work, self.name = work, name
        self.home = os.path.join(work, name + "-home")
        self.catalog = os.path.join(work, name + "-run.smc")
        self.store = os.path.join(self.home, "store")

    def fresh(self, pristine):
        shutil.rmtree(self.home, ignore_errors=True)
        os.makedirs(self.home)
        shutil.copyfile(pristine, self.catalog)
        synthetic.set_store_dir(self.catalog, self.store)

    def generate(self, what):
        run = measure([STOREMILL, self.catalog, "generate"], env=headless_env(self.home), scratch=self.work)
        if run.status != 0:
            fail(what, run)
        return run


def best(runs):
    return min(runs, key=lambda r: r.seconds)


def ratio_line(label, value, peer, target, unit="x"):
    ratio = value / peer if peer > 0 else float("inf")
    verdict = "met" if ratio <= target else "MISSED"
    return "%-46s %6.3f %s (target <= %.1f: %s, %s)" % (
        label, ratio, unit, target, verdict,
        "%.0f%% under" % ((1 - ratio / target) * 100) if ratio <= target else "%.0f%% over" % ((ratio / target - 1) * 100))


def text_benchmark(args, work):
    shape = synthetic.Shape(args.categories, args.sub_categories, args.items)
    print("== Text store: %s" % shape)
    pristine = os.path.join(work, "text.smc")
    if os.path.exists(pristine):
        os.remove(pristine)
    t = time.perf_counter()
    synthetic.write_catalog(pristine, DEFAULT_DAT, os.path.join(work, "unused"), shape, bench_preferences())
    print("catalog written in %.1f s (%.1f MB)" % (time.perf_counter() - t, os.path.getsize(pristine) / 1e6))
    site = os.path.join(work, "hugo-site")
    shutil.rmtree(site, ignore_errors=True)
    synthetic.write_hugo_site(site, shape)

    runner = StoremillRunner(work, "text")
    full_runs, again_runs, changed = [], [], None
    for r in range(args.rounds):
        runner.fresh(pristine)
        full_runs.append(runner.generate("Storemill full generation"))
        before = snapshot(runner.store)
        again_runs.append(runner.generate("Storemill no-change regeneration"))
        if changed is None:
            changed = rewritten(before, snapshot(runner.store))
            pages = sorted(p for p in before if is_page(p))
    full, again = best(full_runs), best(again_runs)

    hugo_runs = []
    public = os.path.join(work, "hugo-public")
    for r in range(args.rounds):
        shutil.rmtree(public, ignore_errors=True)
        shutil.rmtree(os.path.join(work, "hugo-cache"), ignore_errors=True)
        run = measure(["hugo", "--quiet", "--source", site, "--destination", public,
                       "--cacheDir", os.path.join(work, "hugo-cache")], scratch=work)
        if run.status != 0:
            fail("Hugo", run)
        hugo_runs.append(run)
    hugo = best(hugo_runs)
    hugo_pages = sum(1 for root, _, files in os.walk(public) for f in files if f.endswith(".html"))

    changed_pages = [p for p in changed if is_page(p)]
    catalog_pages = [p for p in changed_pages if not is_order_form(p)]
    print("pages: Storemill %d (%d catalog pages + 2 order forms), Hugo %d" % (
        len(pages), len(pages) - 2, hugo_pages))
    print("%-46s %8.2f s   peak %6.1f MB" % ("Storemill full generation", full.seconds, full.peak_mb))
    print("%-46s %8.2f s   peak %6.1f MB" % ("Storemill no-change regeneration", again.seconds, again.peak_mb))
    print("%-46s %8.2f s   peak %6.1f MB" % ("Hugo build", hugo.seconds, hugo.peak_mb))
    print("no-change regeneration rewrote %d files: %d catalog pages, %d order-form pages, %d other files%s" % (
        len(changed), len(catalog_pages), len(changed_pages) - len(catalog_pages),
        len(changed) - len(changed_pages), (": " + ", ".join(changed[:8]) + (" ..." if len(changed) > 8 else ""))
        if changed else ""))
    print(ratio_line("full generation / Hugo", full.seconds, hugo.seconds, TARGET_FULL))
    print(ratio_line("no-change regeneration / Hugo", again.seconds, hugo.seconds, TARGET_NO_CHANGE))
    print("%-46s %s" % ("catalog pages rewritten without a change", "%d (target 0: %s)" % (
        len(catalog_pages), "met" if not catalog_pages else "MISSED")))
    peak = max(full.peak_mb, again.peak_mb)
    print("%-46s %6.1f MB (target < %d MB: %s)" % ("Storemill peak memory", peak, TARGET_PEAK_MB,
                                                  "met" if peak < TARGET_PEAK_MB else "MISSED"))


def copy_store(source, target, work):
    """cp -r of the finished store and sync, timed as one command."""
    shutil.rmtree(target, ignore_errors=True)
    subprocess.run(["sync"])
    run = measure(["sh", "-c", 'cp -r "$1" "$2" && sync', "copy", source, target], scratch=work)
    if run.status != 0:
        fail("cp -r", run)
    return run


def change_one_price(catalog):
    """Raises the price of one item in the middle of the catalog, as the item window does."""
    db = sqlite3.connect(catalog)
    with db:
        counter = db.execute('SELECT "Counter" FROM "products" ORDER BY "Counter" LIMIT 1 OFFSET '
                             '(SELECT count(*) / 2 FROM "products")').fetchone()[0]
        db.execute('UPDATE "products" SET "Price" = "Price" + 1, "changed" = -1 WHERE "Counter" = ?', (counter,))
    db.close()


def scale_benchmark(args, work):
    shape = synthetic.Shape(args.categories, args.sub_categories, args.items)
    print("== Big catalog: %s" % shape)
    pristine = os.path.join(work, "scale-%dx%dx%d.smc" % (args.categories, args.sub_categories, args.items))
    if not os.path.exists(pristine):
        t = time.perf_counter()
        synthetic.write_catalog(pristine + ".part", DEFAULT_DAT, os.path.join(work, "unused"), shape,
                                bench_preferences())
        os.replace(pristine + ".part", pristine)
        print("catalog written in %.1f s (%.1f MB)" % (time.perf_counter() - t, os.path.getsize(pristine) / 1e6))
    runner = StoremillRunner(work, "scale")
    full_runs, copy_runs, again_runs, price_runs = [], [], [], []
    for r in range(args.rounds):
        runner.fresh(pristine)
        subprocess.run(["sync"])
        full_runs.append(runner.generate("Storemill full generation"))
        copy_runs.append(copy_store(runner.store, os.path.join(work, "scale-copy"), work))
        before = snapshot(runner.store)
        again_runs.append(runner.generate("Storemill no-change run"))
        unchanged = rewritten(before, snapshot(runner.store))
        change_one_price(runner.catalog)
        before = snapshot(runner.store)
        price_runs.append(runner.generate("Storemill run after one changed price"))
        after_price = rewritten(before, snapshot(runner.store))
    shutil.rmtree(os.path.join(work, "scale-copy"), ignore_errors=True)
    full, copy, again, price = best(full_runs), best(copy_runs), best(again_runs), best(price_runs)
    print("%-46s %8.2f s   peak %6.1f MB" % ("Storemill full generation", full.seconds, full.peak_mb))
    print("%-46s %8.2f s" % ("cp -r of the finished store, and sync", copy.seconds))
    print("%-46s %8.2f s   peak %6.1f MB" % ("Storemill no-change run", again.seconds, again.peak_mb))
    print("%-46s %8.2f s   peak %6.1f MB" % ("Storemill run after one changed price", price.seconds, price.peak_mb))
    catalog_pages = lambda files: [p for p in files if is_page(p) and not is_order_form(p)]
    print("catalog pages rewritten: %d by the no-change run, %d after one changed price (%s)" % (
        len(catalog_pages(unchanged)), len(catalog_pages(after_price)), ", ".join(catalog_pages(after_price))))
    print(ratio_line("full generation / cp -r", full.seconds, copy.seconds, TARGET_SCALE_FULL))
    for label, run in (("no-change run", again), ("run after one changed price", price)):
        print("%-46s %6.2f s (target < %.1f s: %s)" % (label, run.seconds, TARGET_SCALE_AGAIN_S,
                                                      "met" if run.seconds < TARGET_SCALE_AGAIN_S else "MISSED"))
    peak = max(full.peak_mb, again.peak_mb, price.peak_mb)
    print("%-46s %6.1f MB (target < %d MB: %s)" % ("Storemill peak memory", peak, TARGET_SCALE_PEAK_MB,
                                                  "met" if peak < TARGET_SCALE_PEAK_MB else "MISSED"))


def photo_benchmark(args, work):
    width, height = (int(v) for v in args.photo_size.lower().split("x"))
    shape = synthetic.Shape.for_items(args.photo_items)
    print("\n== Photo store: %s, %dx%d JPEG photographs" % (shape, width, height))
    pristine = os.path.join(work, "photos-%d-%dx%d.smc" % (shape.total_items, width, height))
    stamp = pristine + ".ok"
    if not os.path.exists(stamp):
        # Drawing the photographs takes a while: the catalog is kept for later runs.
        for path in (pristine, stamp):
            if os.path.exists(path):
                os.remove(path)
        t = time.perf_counter()
        synthetic.write_catalog(pristine, DEFAULT_DAT, os.path.join(work, "unused"), shape, bench_preferences(),
                                photos=synthetic.PhotoMaker((width, height)))
        open(stamp, "w").close()
        print("catalog written in %.1f s (%.1f MB)" % (time.perf_counter() - t, os.path.getsize(pristine) / 1e6))
    without = os.path.join(work, "photos-none.smc")
    shutil.copyfile(pristine, without)
    db = sqlite3.connect(without)
    with db:
        db.execute('UPDATE "products" SET "Photo" = NULL, "Image Changed" = 0')
    db.execute("VACUUM")
    db.close()

    # The photographs as files, for vipsthumbnail.
    photos_dir = os.path.join(work, "photo-files")
    shutil.rmtree(photos_dir, ignore_errors=True)
    os.makedirs(photos_dir)
    db = sqlite3.connect(pristine)
    files = []
    for counter, photo in db.execute('SELECT "Counter", "Photo" FROM "products" WHERE "Photo" IS NOT NULL'):
        path = os.path.join(photos_dir, "item%d.jpg" % counter)
        with open(path, "wb") as f:
            f.write(photo)
        files.append(path)
    db.close()

    with_runner, without_runner = StoremillRunner(work, "photos"), StoremillRunner(work, "nophotos")
    with_runs, without_runs, vips_runs = [], [], []
    for r in range(args.rounds):
        with_runner.fresh(pristine)
        with_runs.append(with_runner.generate("Storemill generation with photographs"))
        without_runner.fresh(without)
        without_runs.append(without_runner.generate("Storemill generation without photographs"))
        out = os.path.join(work, "vips-out")
        shutil.rmtree(out, ignore_errors=True)
        os.makedirs(out)
        seconds = 0.0
        for limit, prefix, factor in ((ITEM_IMAGE_LIMIT, "item", ITEM_QUALITY_FACTOR),
                                      (THUMBNAIL_LIMIT, "sm-item", THUMBNAIL_QUALITY_FACTOR)):
            for i in range(0, len(files), 200):
                run = measure(["vipsthumbnail", "--size", "%dx%d" % (limit, limit), "-o",
                               os.path.join(out, "%s%%s.jpg[Q=%d,strip]" % (prefix, jpeg_quality(factor)))]
                              + [f for f in files[i:i + 200]], scratch=work)
                if run.status != 0:
                    fail("vipsthumbnail", run)
                seconds += run.seconds
        vips_runs.append(seconds)
    with_photos, without_photos, vips = best(with_runs), best(without_runs), min(vips_runs)
    images = with_photos.seconds - without_photos.seconds
    made = sum(1 for f in os.listdir(os.path.join(with_runner.store, "images")) if re.match(r"(sm-)?item\d+\.jpg$", f))
    print("item images and thumbnails made: %d (vipsthumbnail: %d)" % (made, len(os.listdir(out))))
    print("%-46s %8.2f s   peak %6.1f MB" % ("Storemill full generation with photographs", with_photos.seconds,
                                             with_photos.peak_mb))
    print("%-46s %8.2f s   peak %6.1f MB" % ("Storemill full generation without them", without_photos.seconds,
                                             without_photos.peak_mb))
    print("%-46s %8.2f s" % ("  difference: item images and thumbnails", images))
    print("%-46s %8.2f s" % ("vipsthumbnail, the same two sizes", vips))
    print(ratio_line("item images and thumbnails / vipsthumbnail", images, vips, TARGET_PHOTOS))
    print("%-46s %6.1f MB (target < %d MB: %s)" % ("Storemill peak memory with photographs", with_photos.peak_mb,
                                                  TARGET_PEAK_MB,
                                                  "met" if with_photos.peak_mb < TARGET_PEAK_MB else "MISSED"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--categories", type=int, default=20)
    parser.add_argument("--sub-categories", type=int, default=10)
    parser.add_argument("--items", type=int, default=50, help="items per sub category")
    parser.add_argument("--photo-items", type=int, default=1000)
    parser.add_argument("--photo-size", default="1600x1200")
    parser.add_argument("--no-photos", action="store_true", help="skip the photo store")
    parser.add_argument("--no-text", action="store_true", help="skip the text store")
    parser.add_argument("--rounds", type=int, default=1, help="best of this many runs of each side")
    parser.add_argument("--quick", action="store_true", help="a small run: 4 x 5 x 10 items, 40 photographs")
    parser.add_argument("--scale", action="store_true",
                        help="the big catalog, 20 x 50 x 100 = 100,000 items: full generation against cp -r of "
                             "its store, the no-change run, the run after one changed price and peak memory "
                             "(the shape options change its size)")
    parser.add_argument("--work", default=os.path.join(tempfile.gettempdir(), "storemill-bench-generate"))
    args = parser.parse_args()
    if args.scale:
        given = set(a.split("=")[0] for a in sys.argv[1:])
        if "--sub-categories" not in given:
            args.sub_categories = 50
        if "--items" not in given:
            args.items = 100
    if args.quick:
        args.categories, args.sub_categories, args.items, args.photo_items = 4, 5, 10, 40

    for path, hint in ((STOREMILL, "./scripts/build.sh"), (DEFAULT_DAT, "./scripts/build.sh"),
                       (TIME, "apt-get install time")):
        if not os.path.exists(path):
            sys.exit("bench: %s is missing (%s)" % (path, hint))
    for program in ("hugo", "vipsthumbnail"):
        if shutil.which(program) is None:
            sys.exit("bench: %s is not installed (./scripts/install-deps.sh --bench)" % program)
    os.makedirs(args.work, exist_ok=True)
    work = os.path.abspath(args.work)

    hugo_version = subprocess.run(["hugo", "version"], capture_output=True, text=True).stdout.split(" ")[1]
    commit = subprocess.run(["git", "-C", REPO, "rev-parse", "--short", "HEAD"], capture_output=True,
                            text=True).stdout.strip()
    if subprocess.run(["git", "-C", REPO, "status", "--porcelain", "--untracked-files=no"], capture_output=True,
                      text=True).stdout.strip():
        commit += " with uncommitted changes"
    print("Storemill %s (as built in build/), Hugo %s, %d cores, %s; work directory %s; best of %d round(s)" % (
        commit or "?", hugo_version, os.cpu_count(), platform.machine(), work, args.rounds))
    if args.scale:
        scale_benchmark(args, work)
        return
    if not args.no_text:
        text_benchmark(args, work)
    if not args.no_photos:
        photo_benchmark(args, work)


if __name__ == "__main__":
    main()
