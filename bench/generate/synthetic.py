"""The synthetic store of the generation benchmark, written twice from the same data:
as a Storemill catalog (*.smc) and as a Hugo site with the same pages.

Shape: C categories x S sub categories x I items; every item has two options of
three values each (one value of each costs more), a short description and a
description of three lines holding an e-mail address and a web address.
"""

import json
import os
import random
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(REPO, "examples"))

import catalog_writer  # noqa: E402
import demo_photos  # noqa: E402

CATEGORY_WORDS = ["Kitchen", "Garden", "Stationery", "Lighting", "Textiles", "Bath", "Tools", "Toys", "Travel",
                  "Pantry", "Music", "Outdoor", "Pets", "Office", "Crafts", "Tea", "Coffee", "Storage", "Decor",
                  "Gifts"]
SUB_WORDS = ["Classics", "Essentials", "Seasonal", "Workshop", "Heritage", "Studio", "Compact", "Deluxe", "Everyday",
             "Limited"]
ADJECTIVES = ["Oak", "Linen", "Copper", "Stoneware", "Enamel", "Walnut", "Brass", "Wool", "Glass", "Cedar",
              "Canvas", "Marble", "Cotton", "Bamboo", "Steel", "Clay"]
NOUNS = ["Bowl", "Lamp", "Basket", "Tray", "Jar", "Mug", "Box", "Brush", "Cushion", "Vase", "Board", "Kettle",
         "Planter", "Notebook", "Clock", "Candle", "Rack", "Scoop", "Bottle", "Dish"]
PHOTO_KINDS = sorted(demo_photos.KINDS)
PHOTO_COLOURS = ["#2f6f9f", "#c8553d", "#6b8f71", "#8a6fbf", "#d9a441", "#3d5a80", "#b56576", "#4f7c82"]


class Shape:
    """categories x sub_categories x items, optionally cut off after limit items
    (the sub categories past the limit stay, empty)."""

    def __init__(self, categories, sub_categories, items, limit=None):
        self.categories, self.sub_categories, self.items = categories, sub_categories, items
        self.limit = limit

    @classmethod
    def for_items(cls, count, per_sub_category=50, subs_per_category=4):
        """About count items, 50 to a sub category and 4 sub categories to a category."""
        per = max(1, min(per_sub_category, count))
        subs = -(-count // per)
        return cls(-(-subs // subs_per_category), min(subs_per_category, subs), per, count)

    @property
    def total_items(self):
        full = self.categories * self.sub_categories * self.items
        return full if self.limit is None else min(full, self.limit)

    def __str__(self):
        return "%d categories x %d sub categories x %d items = %d items" % (
            self.categories, self.sub_categories, self.items, self.total_items)


def category_name(c):
    word = CATEGORY_WORDS[c % len(CATEGORY_WORDS)]
    return word if c < len(CATEGORY_WORDS) else "%s %d" % (word, c // len(CATEGORY_WORDS) + 1)


def sub_category_name(c, s):
    word = SUB_WORDS[s % len(SUB_WORDS)]
    base = "%s %s" % (category_name(c), word)
    return base if s < len(SUB_WORDS) else "%s %d" % (base, s // len(SUB_WORDS) + 1)


def store_data(shape):
    """Yields ("category", dict), ("sub category", dict) and ("item", dict) in catalog order."""
    rng = random.Random(20240611)
    n = 0
    for c in range(shape.categories):
        cat = category_name(c)
        yield "category", {
            "name": cat,
            "description": "Everything for %s, chosen by our buyers." % cat.lower(),
            "welcome": "Welcome to %s.\nFree returns within 30 days." % cat,
        }
        for s in range(shape.sub_categories):
            sub = sub_category_name(c, s)
            yield "sub category", {
                "category": cat,
                "name": sub,
                "description": "The %s range: %d items." % (sub, shape.items),
            }
            for i in range(shape.items):
                if n == shape.total_items:
                    break
                n += 1
                name = "%s %s %05d" % (rng.choice(ADJECTIVES), rng.choice(NOUNS), n)
                price = round(rng.uniform(3, 240), 2)
                yield "item", {
                    "n": n,
                    "category": cat,
                    "sub category": sub,
                    "name": name,
                    "sku": "SKU-%05d" % n,
                    "price": price,
                    "weight": round(rng.uniform(0.1, 12), 1),
                    "short": "%s, made in small batches." % name,
                    "description": (
                        "The %s is made by hand in our partner workshop and checked piece by piece.\n"
                        "Questions? Write to help%d@example.com before you order.\n"
                        "Care and use: https://www.example.com/care/item-%05d" % (name, n % 7, n)),
                    "options": [
                        ("Colour", [("Natural", 0.0), ("Indigo", 0.0), ("Crimson", 1.5)]),
                        ("Size", [("Small", 0.0), ("Medium", 2.0), ("Large", 4.5)]),
                    ],
                    "new": n % 9 == 0,
                }


# --------------------------------------------------------------------------
# Storemill catalog

def write_catalog(path, default_dat, store_dir, shape, preferences, photos=None):
    """Writes the catalog. photos, when given, is a function n -> JPEG bytes of item n."""
    prefs = dict(preferences)
    prefs["HTML File"] = os.path.join(store_dir, "index.html")
    with catalog_writer.CatalogWriter(default_dat, path) as catalog:
        catalog.set_preferences(prefs)
        options = []
        for kind, data in store_data(shape):
            if kind == "category":
                catalog.add_category(data["name"], data["description"], data["welcome"])
            elif kind == "sub category":
                catalog.add_sub_category(data["category"], data["name"], data["description"])
            else:
                photo = photos(data["n"]) if photos else None
                row = catalog.item_row(data["category"], data["sub category"], data["name"], data["price"],
                                       data["sku"], data["short"], data["description"], data["weight"], photo,
                                       new=data["new"])
                pid = catalog.add_item_rows([row])
                options.extend((pid, o, v, d) for o, values in data["options"] for v, d in values)
                if len(options) > 5000:
                    catalog.add_option_rows(options)
                    options = []
        catalog.add_option_rows(options)


def set_store_dir(catalog_path, store_dir):
    """Points the catalog's "HTML File" at store_dir/index.html."""
    import sqlite3
    db = sqlite3.connect(catalog_path)
    with db:
        db.execute('UPDATE "preferences" SET "HTML File" = ?', (os.path.join(store_dir, "index.html"),))
    db.close()


class PhotoMaker:
    """1600 x 1200 (or any size) JPEG photographs, one per item, all different: a
    few drawn products, each item's with its own seeded grain."""

    def __init__(self, size, kinds=24, quality=90):
        self.size, self.quality = size, quality
        self.bases = [demo_photos.photo(PHOTO_KINDS[k % len(PHOTO_KINDS)], PHOTO_COLOURS[k % len(PHOTO_COLOURS)],
                                        size, seed=k) for k in range(kinds)]

    def __call__(self, n):
        image = demo_photos.add_grain(self.bases[n % len(self.bases)], n, 0.22)
        return demo_photos.jpeg_bytes(image, self.quality)


# --------------------------------------------------------------------------
# Hugo site: the same pages (front page, one page per category, sub category
# and item) with templates doing what the store's pages do: navigation and
# search forms, listing loops with prices and add-to-cart forms, item pages
# with their option lists and the description turned into HTML with its
# addresses linked.

HUGO_CONFIG = """baseURL = "https://www.example.com/"
title = "Benchmark Store"
relativeURLs = true
uglyURLs = true
disableKinds = ["taxonomy", "term", "RSS", "sitemap", "robotsTXT", "404"]
enableRobotsTXT = false
[markup.goldmark.extensions]
linkify = true
[markup.goldmark.renderer]
unsafe = false
"""

HUGO_HEAD = """<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta name="description" content="{{ site.Params.description }}">
<title>{{ site.Title }}: {{ .Title }}</title>
</head>
<body style="background:#fff;color:#2b2b2b">
<header><img src="{{ "images/header.gif" | relURL }}" alt="{{ site.Title }}"></header>
<nav><form method="post" action="https://www.example.com/cgi-bin/stmill.cgi">
<input type="hidden" name="page" value="{{ .RelPermalink }}">
<input type="image" src="{{ "images/viewcart.gif" | relURL }}" name="modify_cart_button" value="View Cart Contents">
<input type="image" src="{{ "images/gostorefront.gif" | relURL }}" name="return_to_frontpage_button" value="Return To StoreFront">
<input type="image" src="{{ "images/checkout.gif" | relURL }}" name="order_form_button" value="Check Out Now"></form></nav>
"""

HUGO_FOOT = """<footer><table width="100%"><tr><td align="right"><a href="https://www.example.com/" target="_blank">
<img src="{{ "images/badge.gif" | relURL }}" alt="Created with a static store generator"></a></td></tr></table></footer>
</body>
</html>
"""

HUGO_INDEX = """{{ partial "head.html" . }}
<h1>{{ site.Title }}</h1>
<div class="welcome">{{ .Content }}</div>
<form method="post" action="https://www.example.com/cgi-bin/stmill.cgi"><font size="2">Search our store: </font>
<input type="hidden" name="search_request_button" value="Search"><input type="text" name="keywords" size="10" maxlength="40">
<input type="submit" name="search_request_button" value="Search"></form>
<table width="100%" border="1" cellspacing="0" cellpadding="5">
{{ range $i, $c := .Sections }}{{ if modBool $i 2 }}<tr>{{ end }}
<td width="50%" valign="top"><font size="3"><b><a href="{{ $c.RelPermalink }}">{{ $c.Title }}</a></b></font>
{{ if $c.Params.new }} <img src="{{ "images/new.gif" | relURL }}">{{ end }}
<br><font size="2">{{ $c.Params.description }}</font>
<br>{{ range $c.Sections }}<a href="{{ .RelPermalink }}">{{ .Title }}</a> {{ end }}</td>
{{ if not (modBool $i 2) }}</tr>{{ end }}{{ end }}
</table>
{{ partial "foot.html" . }}
"""

HUGO_LIST = """{{ partial "head.html" . }}
<font size="3"><a href="{{ site.Home.RelPermalink }}">{{ site.Title }}</a>:
{{ with .Parent }}{{ if not .IsHome }}<a href="{{ .RelPermalink }}">{{ .Title }}</a>: {{ end }}{{ end }}<b>{{ .Title }}</b></font>
<div class="welcome">{{ .Content }}</div>
{{ if .Sections }}
<table width="100%" border="1" cellspacing="0" cellpadding="5">
{{ range $i, $s := .Sections }}{{ if modBool $i 2 }}<tr>{{ end }}
<td width="50%" valign="top"><font size="3"><b><a href="{{ $s.RelPermalink }}">{{ $s.Title }}</a></b></font>
<br><font size="2">{{ $s.Params.description }}</font></td>
{{ if not (modBool $i 2) }}</tr>{{ end }}{{ end }}
</table>
{{ else }}
<table width="100%" border="0" cellspacing="3" cellpadding="0">
{{ range .Pages.ByWeight }}
<tr><td rowspan="2" valign="top"><font size="3"><b>
{{ if .Params.photo }}<a href="{{ .RelPermalink }}"><img src="{{ printf "images/sm-item%d.jpg" .Params.n | relURL }}" border="0" align="right"></a>{{ end }}
<a href="{{ .RelPermalink }}">{{ .Title }}</a></b></font>
{{ if .Params.new }} <img src="{{ "images/new.gif" | relURL }}">{{ end }}
<br><font size="2">{{ .Params.short }}</font>
<br><font size="1"><b>Cat No:</b> {{ .Params.sku }}</font></td>
<td valign="top" align="right"><font size="3"><b>{{ partial "price.html" .Params.price }}</b></font></td></tr>
<tr><td valign="top" align="right"><a href="{{ .RelPermalink }}"><img src="{{ "images/addcart.gif" | relURL }}" border="0"></a></td></tr>
<tr><td colspan="2"><hr size="1" noshade></td></tr>
{{ end }}
</table>
{{ end }}
{{ partial "foot.html" . }}
"""

HUGO_SINGLE = """{{ partial "head.html" . }}
{{ $sub := .Parent }}{{ $cat := $sub.Parent }}
<font size="3"><a href="{{ site.Home.RelPermalink }}">{{ site.Title }}</a>: <a href="{{ $cat.RelPermalink }}">{{ $cat.Title }}</a>:
<a href="{{ $sub.RelPermalink }}">{{ $sub.Title }}</a>: </font>
<table width="100%" border="0" cellspacing="0" cellpadding="3"><tr><td>
<font size="4"><b>{{ .Title }}</b></font>{{ if .Params.new }} <img src="{{ "images/new.gif" | relURL }}">{{ end }}
<br><font size="1"><b>Cat No:</b> {{ .Params.sku }}</font>
<br><font size="1"><b>Weight:</b> {{ .Params.shipping_weight }}</font></td>
<td align="right"><font size="4"><b>{{ partial "price.html" .Params.price }}</b></font></td></tr>
<tr><td colspan="2"><hr>
{{ if .Params.photo }}<img src="{{ printf "images/item%d.jpg" .Params.n | relURL }}" align="right" vspace="5" hspace="5" border="0">{{ end }}
<font size="2">{{ .Content }}</font>
<form method="post" action="https://www.example.com/cgi-bin/stmill.cgi">
{{ range $u, $o := .Params.options }}{{ $o.name }}:<br>
<select name="option|{{ add $u 1 }}|{{ $.Params.n }}">
{{ range $o.values }}<option value="{{ .value }}|{{ lang.FormatNumber 2 .diff }}">{{ .value }}{{ if ne .diff 0.0 }} ({{ lang.FormatNumber 2 .diff }}){{ end }}</option>
{{ end }}</select><p>
{{ end }}
<input type="hidden" name="page" value="{{ .RelPermalink }}">
<input type="hidden" name="item-{{ .Params.n }}|{{ .Title }}|{{ .Params.sku }}|{{ $cat.Title }},{{ $sub.Title }}|{{ .Params.shipping_weight }}|{{ .Params.price }}" value="1">
<input type="image" src="{{ "images/addcartlg.gif" | relURL }}" name="add_to_cart_button" border="0">
</form></td></tr></table>
{{ partial "foot.html" . }}
"""


def front_matter(values):
    # JSON is valid YAML, and Hugo reads a JSON object at the top of a file as front matter.
    return json.dumps(values, ensure_ascii=False, indent=None) + "\n\n"


def markdown_text(text):
    # Lines of the catalog text stay lines (hard breaks), as TextToHtml keeps them.
    return "  \n".join(text.split("\n")) + "\n"


def write_hugo_site(site, shape, store_name="Benchmark Store", photos=False):
    layouts = os.path.join(site, "layouts")
    for d in ("content", "static/images", "layouts/_default", "layouts/partials"):
        os.makedirs(os.path.join(site, d), exist_ok=True)
    files = {
        "config.toml": HUGO_CONFIG.replace("Benchmark Store", store_name),
        "layouts/partials/head.html": HUGO_HEAD,
        "layouts/partials/foot.html": HUGO_FOOT,
        "layouts/partials/price.html": "${{ lang.FormatNumber 2 . }}",
        "layouts/index.html": HUGO_INDEX,
        "layouts/_default/list.html": HUGO_LIST,
        "layouts/_default/single.html": HUGO_SINGLE,
        "content/_index.md": front_matter({"title": store_name}) + markdown_text(
            "Welcome to our store!\nQuestions? Write to hello@example.com or see https://www.example.com/help."),
    }
    for name, text in files.items():
        with open(os.path.join(site, name), "w", encoding="utf-8") as f:
            f.write(text)
    for name in ("header.gif", "viewcart.gif", "gostorefront.gif", "checkout.gif", "badge.gif", "new.gif",
                 "addcart.gif", "addcartlg.gif"):
        with open(os.path.join(site, "static", "images", name), "wb") as f:
            f.write(b"GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00"
                    b"\x00\x02\x02D\x01\x00;")
    cat_dir = sub_dir = None
    c = s = 0
    for kind, data in store_data(shape):
        if kind == "category":
            c += 1
            s = 0
            cat_dir = os.path.join(site, "content", "cat%d" % c)
            os.makedirs(cat_dir, exist_ok=True)
            with open(os.path.join(cat_dir, "_index.md"), "w", encoding="utf-8") as f:
                f.write(front_matter({"title": data["name"], "description": data["description"], "weight": c}))
                f.write(markdown_text(data["welcome"]))
        elif kind == "sub category":
            s += 1
            sub_dir = os.path.join(cat_dir, "subcat%d" % s)
            os.makedirs(sub_dir, exist_ok=True)
            with open(os.path.join(sub_dir, "_index.md"), "w", encoding="utf-8") as f:
                f.write(front_matter({"title": data["name"], "description": data["description"], "weight": s}))
        else:
            values = {
                "title": data["name"], "n": data["n"], "weight": data["n"], "shipping_weight": data["weight"],
                "sku": data["sku"],
                "price": data["price"], "short": data["short"], "new": data["new"], "photo": photos,
                "options": [{"name": o, "values": [{"value": v, "diff": d} for v, d in vals]}
                            for o, vals in data["options"]],
            }
            with open(os.path.join(sub_dir, "item%d.md" % data["n"]), "w", encoding="utf-8") as f:
                f.write(front_matter(values))
                f.write(markdown_text(data["description"]))
