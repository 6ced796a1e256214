#!/usr/bin/python3
"""Makes the demo catalog build/examples/demo.smc from examples/demo/catalog.json.

    make_demo.py [--output FILE] [--home DIR | --store-dir DIR] [--default-dat FILE]
                 [--source FILE] [--stamp FILE]

The catalog is a copy of the program's default.dat with the demo's categories,
sub categories, items, options, shipping bands and preferences added; each
item photograph is drawn by demo_photos.py and stored as JPEG bytes.

"HTML File" must be a full path, so the catalog names its store directory when
it is made: DIR/demo-store/ of the program directory given with --home, which
defaults to the one Storemill itself uses ($STOREMILL_HOME, else
$XDG_DATA_HOME/storemill, else ~/.local/share/storemill). --store-dir names the
store directory outright.

With --stamp the catalog is only made again when the source data, these
scripts, default.dat or the store directory changed since the stamp was
written (or the catalog is missing), so a build step can run this every time
without undoing what the merchant did with the demo. A catalog that was
changed after it was made (edited, or generated, which clears its flags) is
kept as FILE.bak when it is replaced.
"""

import argparse
import hashlib
import json
import os
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import catalog_writer  # noqa: E402
import demo_photos  # noqa: E402

REPO = os.path.dirname(HERE)
DEFAULT_SOURCE = os.path.join(HERE, "demo", "catalog.json")
DEFAULT_OUTPUT = os.path.join(REPO, "build", "examples", "demo.smc")
DEFAULT_DAT = os.path.join(REPO, "build", "share", "storemill", "default.dat")
STORE_SUBDIR = "demo-store"
PHOTO_SIZE = (640, 480)


def load_source(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def write_catalog(source, default_dat, output, store_dir):
    """Writes the catalog to output (which must not exist); answers the counts written."""
    prefs = dict(source["preferences"])
    for name, value in prefs.items():
        if isinstance(value, str):
            prefs[name] = value.replace("{store_dir}", store_dir)
    defaults = source.get("item defaults", {})
    counts = {"categories": 0, "sub categories": 0, "items": 0, "options": 0, "photos": 0}
    seed = 0
    with catalog_writer.CatalogWriter(default_dat, output) as catalog:
        catalog.set_preferences(prefs)
        for band in source.get("shipping", []):
            catalog.add_shipping_band(band["Value Low"], band["Value High"], band["Shipping Amount"],
                                      band.get("Percentage", False))

        def add_items(category, sub_category, items):
            nonlocal seed
            for item in items:
                photo = None
                if item.get("photo"):
                    picture = demo_photos.photo(item["photo"]["kind"], item["photo"]["colour"], PHOTO_SIZE, seed)
                    photo = demo_photos.jpeg_bytes(picture)
                    counts["photos"] += 1
                seed += 1
                pid = catalog.add_item(
                    category, sub_category, item["name"], price=item.get("price", 0), sku=item.get("sku", ""),
                    short=item.get("short", ""), description=item.get("description", ""),
                    weight=item.get("weight", 0), photo=photo,
                    quality=item.get("image quality", defaults.get("image quality", 75)),
                    placement=item.get("image placement", defaults.get("image placement", "Right")),
                    new=item.get("new", False), disabled=item.get("disabled", False))
                rows = [(pid, option, value, difference)
                        for option, values in item.get("options", {}).items() for value, difference in values]
                catalog.add_option_rows(rows)
                counts["items"] += 1
                counts["options"] += len(rows)

        for cat in source["categories"]:
            catalog.add_category(cat["name"], cat.get("description", ""), cat.get("welcome"),
                                 cat.get("new", False), cat.get("disabled", False))
            counts["categories"] += 1
            for sub in cat.get("sub categories", []):
                catalog.add_sub_category(cat["name"], sub["name"], sub.get("description", ""), sub.get("welcome"),
                                         sub.get("new", False), sub.get("disabled", False))
                counts["sub categories"] += 1
                add_items(cat["name"], sub["name"], sub.get("items", []))
            add_items(cat["name"], None, cat.get("items", []))
    return counts


def input_stamp(paths, store_dir):
    digest = hashlib.sha256()
    for path in paths:
        with open(path, "rb") as f:
            digest.update(hashlib.sha256(f.read()).digest())
    digest.update(store_dir.encode("utf-8"))
    return digest.hexdigest()


def file_state(path):
    st = os.stat(path)
    return "%d:%d" % (st.st_size, st.st_mtime_ns)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--output", default=DEFAULT_OUTPUT)
    parser.add_argument("--source", default=DEFAULT_SOURCE)
    parser.add_argument("--default-dat", default=DEFAULT_DAT)
    where = parser.add_mutually_exclusive_group()
    where.add_argument("--home", help="program directory the store goes under (default: Storemill's own)")
    where.add_argument("--store-dir", help="store directory, outright")
    parser.add_argument("--stamp", help="remake only when the inputs changed since this stamp file was written")
    args = parser.parse_args(argv)

    home = os.path.abspath(args.home) if args.home else catalog_writer.program_directory()
    store_dir = os.path.abspath(args.store_dir) if args.store_dir else os.path.join(home, STORE_SUBDIR)
    output = os.path.abspath(args.output)
    inputs = [args.source, os.path.abspath(__file__), catalog_writer.__file__, demo_photos.__file__,
              args.default_dat]
    for path in inputs:
        if not os.path.isfile(path):
            print("make_demo: %s not found%s" % (path, " (build the program first: ./scripts/build.sh)"
                                                 if path == args.default_dat else ""), file=sys.stderr)
            return 1
    stamp = input_stamp(inputs, store_dir)

    previous = {}
    if args.stamp and os.path.isfile(args.stamp):
        with open(args.stamp, encoding="utf-8") as f:
            previous = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
        if previous.get("inputs") == stamp and os.path.isfile(output):
            return 0

    os.makedirs(os.path.dirname(output), exist_ok=True)
    # Two builds of the same tree may run this at once: each writes its own scratch file.
    scratch = "%s.new-%d" % (output, os.getpid())
    if os.path.exists(scratch):
        os.remove(scratch)
    try:
        counts = write_catalog(load_source(args.source), args.default_dat, scratch, store_dir)
    except (catalog_writer.CatalogError, ValueError, KeyError) as error:
        print("make_demo: %s" % error, file=sys.stderr)
        return 1
    if os.path.isfile(output) and previous.get("output") != file_state(output):
        shutil.copy2(output, output + ".bak")
        print("make_demo: kept the changed demo catalog as %s.bak" % output)
    os.replace(scratch, output)
    if args.stamp:
        os.makedirs(os.path.dirname(os.path.abspath(args.stamp)), exist_ok=True)
        with open(scratch, "w", encoding="utf-8") as f:
            f.write("inputs=%s\noutput=%s\n" % (stamp, file_state(output)))
        os.replace(scratch, args.stamp)
    print("make_demo: wrote %s (%d categories, %d sub categories, %d items, %d option values, %d photos); "
          "its store is %s" % (output, counts["categories"], counts["sub categories"], counts["items"],
                               counts["options"], counts["photos"], os.path.join(store_dir, "index.html")))
    return 0


if __name__ == "__main__":
    sys.exit(main())
