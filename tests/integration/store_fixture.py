"""The shop the integration tests order from: a catalog made with sqlite3 the
way the program's own editing stores it, generated into a store by the real
program, and a stand-in for sendmail that keeps every message it is handed.

Everything lives below one temporary directory:

    home/          STOREMILL_HOME of the generation runs
    shop.smc       the catalog
    store/         the generated store (lighttpd's document root)
    mail/          one file per message the stand-in received
    sendmail       the stand-in
"""

import os
import re
import sqlite3
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(REPO, "examples"))

import catalog_writer  # noqa: E402

STORE_NAME = "Lakeside Goods"
ORDER_EMAIL = "orders@lakeside.example"
ADMIN_EMAIL = "admin@lakeside.example"
THANK_YOU = "Thank you for shopping at Lakeside Goods, your order is on its way."
FRONT_PAGE = "index.html"
EXT = ".html"

# Items: name -> (category, sub category, price, catalog number, weight, description, options).
# Options: {option name: [(value, price difference), ...]}.
ITEMS = {
    "Harbour Mug": ("Kitchen", "Mugs & Cups", 18.00, "KM-101", 0.9,
                    "A sturdy stoneware mug with a wide handle, thrown by hand.",
                    {"Glaze": [("Harbour Blue", 0), ("Moss Green", 1.5)], "Size": [("12 oz", 0), ("16 oz", 2.0)]}),
    "Green Tea Tin": ("Kitchen", "Mugs & Cups", 12.00, "KT-220", 0.25,
                      "Loose sencha in an airtight tin.", {}),
    "Cast Iron Teapot": ("Kitchen", "Teapots", 39.50, "KP-300", 2.4,
                         "Keeps the tea hot for an hour; enamelled inside.", {}),
    "Garden Trowel": ("Garden", None, 9.95, "GT-7", 0.6,
                      "A forged steel trowel that will outlast its owner.", {"Handle": [("Ash", 0), ("Oak", 1.25)]}),
}

# Shipping by order price: (low, high, amount, percentage).
SHIPPING = [(0, 49.99, 6.50, False), (50, 99.99, 10, True), (100, 999999, 0, False)]
TAX_PERCENT = 6

# Order form fields of the standard rows: field name -> (on the initial form, required).
ORDER_FIELDS = {
    "company": (False, False),
    "name": (True, True),
    "street": (False, True),
    "city": (False, True),
    "state": (True, True),
    "zip": (False, True),
    "email": (True, True),
    "country": (False, False),
    "phone": (False, False),
    "fax": (False, False),
    "credit_card_number": (False, True),
    "expiration_date": (False, True),
    "name_on_card": (False, False),
}


class GenerationError(Exception):
    pass


def build_dir():
    return os.environ.get("STOREMILL_BUILD_DIR", os.path.join(REPO, "build"))


def program_path():
    return os.environ.get("STOREMILL_BINARY", os.path.join(build_dir(), "storemill"))


def default_dat_path():
    return os.environ.get("STOREMILL_DEFAULT_DAT", os.path.join(build_dir(), "share", "storemill", "default.dat"))


class Shop:
    """A shop below root whose store answers at base_url (http://127.0.0.1:PORT/)."""

    def __init__(self, root, base_url, use_cookies, customize=None):
        self.root = root
        self.base_url = base_url
        self.home = os.path.join(root, "home")
        self.catalog = os.path.join(root, "shop.smc")
        self.store = os.path.join(root, "store")
        self.mail_dir = os.path.join(root, "mail")
        self.sendmail = os.path.join(root, "sendmail")
        for directory in (self.home, self.store, self.mail_dir):
            os.makedirs(directory, exist_ok=True)
        self._write_sendmail()
        self._write_catalog(use_cookies, customize)

    # the catalog --------------------------------------------------------------
    def _write_catalog(self, use_cookies, customize=None):
        with catalog_writer.CatalogWriter(default_dat_path(), self.catalog) as catalog:
            catalog.set_preferences({
                "Preferences Set": True,
                "Preferences force item page update": True,
                "Server Force CGI Update": True,
                "Store Name": STORE_NAME,
                "Admin Email": ADMIN_EMAIL,
                "Order Email": ORDER_EMAIL,
                "HTML File": os.path.join(self.store, FRONT_PAGE),
                "Preferences display weight": True,
                "Preferences Display Search Form": True,
                "Order Enabled": True,
                "Order Use Cookies": use_cookies,
                "Order Carts Days": 10,
                "Order Initial Form Statement": "Tell us who you are and where the parcel goes.",
                "Order Form Statement": "Check your order and enter the delivery and billing details.",
                "Order Form Submit Thank You": THANK_YOU,
                "order shipping calculation method": "price",
                "Order Enable Shipping": True,
                "Order Enable Sales Tax": True,
                "Order Sales Tax Percentage": TAX_PERCENT,
                "Order Sales Tax Charge From": "MI,Michigan",
                "Order Sales Tax Related Field": "State",
                "Order Tax After Shipping": False,
                "Order Use Payment Processor": False,
                "Use Trivex Secure Server": False,
                "International Currency Symbol": "$",
                "International Symbol After Value": False,
                "Server Type": "UNIX",
                "Server Script Name": "stmill.cgi",
                "Server URL To HTML": self.base_url,
                "Server URL To Catalog CGI": self.base_url + "cgi-bin/",
                "Server URL To Secure CGI": "",
                "Server Path To HTML": "",
                "Publish Path To Catalog HTML": "",
                "Server True Path To Cat HTML": self.store + "/",
                "Preferences Perl Path": "/usr/bin/perl",
                "Preferences Sendmail Path": self.sendmail,
            })
            for low, high, amount, percentage in SHIPPING:
                catalog.add_shipping_band(low, high, amount, percentage)
            for field, (initial, required) in ORDER_FIELDS.items():
                changed = catalog.db.execute(
                    'UPDATE "Order Form Fields" SET "Pre Order Form Field" = ?, "Required" = ? '
                    'WHERE "Field Name" = ?', (catalog_writer.flag(initial), catalog_writer.flag(required), field))
                if changed.rowcount != 1:
                    raise catalog_writer.CatalogError("default.dat has no order form field %r" % field)
            categories = {}
            for name, (category, sub, price, sku, weight, description, options) in ITEMS.items():
                if category not in categories:
                    catalog.add_category(category, "All things %s." % category.lower())
                    categories[category] = set()
                if sub and sub not in categories[category]:
                    catalog.add_sub_category(category, sub, "Our %s." % sub.lower())
                    categories[category].add(sub)
                counter = catalog.add_item(category, sub, name, price=price, sku=sku, weight=weight,
                                           short=description, description=description)
                catalog.add_option_rows((counter, option, value, difference)
                                        for option, values in options.items() for value, difference in values)
            if customize is not None:
                customize(catalog)

    def set_preferences(self, values):
        """Changes preference fields (names without regard to case) in the stored catalog."""
        with sqlite3.connect(self.catalog) as db:
            columns = {row[1].lower(): row[1] for row in db.execute('PRAGMA table_info("preferences")')}
            for name, value in values.items():
                if isinstance(value, bool):
                    value = catalog_writer.flag(value)
                db.execute('UPDATE "preferences" SET "%s" = ?' % columns[name.lower()], (value,))
        db.close()

    def set_shipping_ranges(self, ranges):
        """Replaces every shipping range, as confirming the shipping list does:
        (low, high, amount, percentage) rows in their order."""
        with sqlite3.connect(self.catalog) as db:
            db.execute('DELETE FROM "Shipping Configuration"')
            db.executemany('INSERT INTO "Shipping Configuration" ("Value Low", "Value High", "Shipping Amount", '
                           '"Percentage") VALUES (?, ?, ?, ?)',
                           [(float(low), float(high), float(amount), catalog_writer.flag(percentage))
                            for low, high, amount, percentage in ranges])
        db.close()

    def set_cookie_mode(self, use_cookies):
        """Switches the cart mode as the preferences dialog does: the change
        marks every item page for rewriting."""
        self.set_preferences({"Order Use Cookies": use_cookies, "Preferences force item page update": True})

    def counters(self):
        """Item name -> counter, category name -> counter, sub category name -> counter."""
        with sqlite3.connect(self.catalog) as db:
            items = dict(db.execute('SELECT "Product Name", "Counter" FROM "products"'))
            categories = dict(db.execute('SELECT "Category", "Counter" FROM "categories"'))
            subs = dict(db.execute('SELECT "Sub Category", "Counter" FROM "sub categories"'))
        db.close()
        return items, categories, subs

    # generation ---------------------------------------------------------------
    def generate(self):
        """Runs `storemill CATALOG generate` without a display; raises GenerationError on failure."""
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        env["STOREMILL_HOME"] = self.home
        run = subprocess.run([program_path(), self.catalog, "generate"], env=env, stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
        output = run.stdout.decode("utf-8", "replace")
        if run.returncode != 0:
            raise GenerationError("storemill generate exited with %d:\n%s" % (run.returncode, output))
        missing = [p for p in (FRONT_PAGE, "cgi-bin/stmill.cgi", "cgi-bin/stmill.setup", "cgi-bin/stmill_items.txt")
                   if not os.path.isfile(os.path.join(self.store, p))]
        if missing:
            raise GenerationError("the generated store lacks %s:\n%s" % (", ".join(missing), output))
        return output

    # mail ---------------------------------------------------------------------
    def _write_sendmail(self):
        # Each message in a file of its own, written whole before it appears.
        script = ("#!/bin/sh\n"
                  "out='%s'/mail-$$\n"
                  "{ printf 'ARGS:'; printf ' %%s' \"$@\"; printf '\\n'; cat; } > \"$out.part\" || exit 1\n"
                  "mv \"$out.part\" \"$out.txt\"\n") % self.mail_dir
        with open(self.sendmail, "w", encoding="utf-8") as f:
            f.write(script)
        os.chmod(self.sendmail, 0o755)

    def mails(self):
        """The messages received so far, oldest first."""
        names = [n for n in os.listdir(self.mail_dir) if re.fullmatch(r"mail-\d+\.txt", n)]
        paths = sorted((os.path.join(self.mail_dir, n) for n in names), key=os.path.getmtime)
        result = []
        for path in paths:
            with open(path, encoding="utf-8", errors="replace") as f:
                result.append(f.read())
        return result

    def clear_mails(self):
        for name in os.listdir(self.mail_dir):
            os.remove(os.path.join(self.mail_dir, name))

    def admin_files(self, directory=None):
        directory = directory or os.path.join(self.store, "admin")
        return sorted(n for n in os.listdir(directory) if n.startswith("order-")) if os.path.isdir(directory) else []

    def log_text(self):
        """Everything the generation runs wrote into the activity log."""
        text = ""
        for folder, _, names in os.walk(self.home):
            for name in names:
                if name.lower().endswith((".log", ".txt")):
                    with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
                        text += f.read()
        return text

    def cart_files(self):
        directory = os.path.join(self.store, "carts")
        return sorted(n for n in os.listdir(directory) if n.endswith(".cart")) if os.path.isdir(directory) else []
