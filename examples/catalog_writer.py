"""Writes Storemill catalog files (*.smc) with Python's sqlite3 module.

A catalog starts as a copy of the program's default.dat, so it has exactly the
program's schema at its version; this module only adds rows and fills in the
preferences row, the way the program's own editing commands store them:
true is -1 and false 0, texts are trimmed, line breaks are CR LF, and every
value travels as a bound parameter.
"""

import os
import shutil
import sqlite3

TRUE, FALSE = -1, 0

# Characters a category, sub category or item name may not hold.
FORBIDDEN_NAME_CHARACTERS = '"<>|'

# Preferences holding colours: given as "#RRGGBB", stored as red + 256 * green + 65536 * blue.
COLOUR_PREFERENCES = {"color background", "color text", "color link", "color vlink", "color alink"}


class CatalogError(Exception):
    pass


def flag(value):
    return TRUE if value else FALSE


def colour_value(text):
    """ "#RRGGBB" as the catalog stores a colour."""
    text = text.lstrip("#")
    if len(text) != 6:
        raise CatalogError("colour %r is not #RRGGBB" % text)
    red, green, blue = (int(text[i:i + 2], 16) for i in (0, 2, 4))
    return red + 256 * green + 65536 * blue


def catalog_text(text):
    """A text as the catalog keeps it: trimmed, lines joined by CR LF."""
    if text is None:
        return None
    return "\r\n".join(text.replace("\r\n", "\n").split("\n")).strip()


def check_name(kind, name, width=50):
    if not name or not name.strip():
        raise CatalogError("a %s needs a name" % kind)
    bad = [c for c in FORBIDDEN_NAME_CHARACTERS if c in name]
    if bad:
        raise CatalogError("%s name %r holds %s, which names may not hold" % (kind, name, "".join(bad)))
    if len(name) > width:
        raise CatalogError("%s name %r is longer than %d characters" % (kind, name, width))


class CatalogWriter:
    """A new catalog file at path, copied from default_dat. Rows are added in one
    transaction; close() commits, and the file is removed again when writing fails."""

    def __init__(self, default_dat, path):
        if not os.path.isfile(default_dat):
            raise CatalogError("default.dat not found at %s (build the program first: ./scripts/build.sh)"
                               % default_dat)
        if os.path.exists(path):
            raise CatalogError("%s already exists" % path)
        shutil.copyfile(default_dat, path)
        self.path = path
        self.db = sqlite3.connect(path)
        self.db.execute("BEGIN")
        self._preference_columns = {
            row[1].lower(): row[1] for row in self.db.execute('PRAGMA table_info("preferences")')}
        self._option_names = {row[0].lower() for row in self.db.execute('SELECT "Option" FROM "options - available"')}

    # preferences -------------------------------------------------------------
    def set_preferences(self, values):
        """Sets preference fields by name (without regard to case); an unknown name is an error."""
        assignments, params = [], []
        for name, value in values.items():
            column = self._preference_columns.get(name.lower())
            if column is None:
                raise CatalogError("the preferences have no field %r" % name)
            if isinstance(value, bool):
                value = flag(value)
            elif name.lower() in COLOUR_PREFERENCES and isinstance(value, str):
                value = colour_value(value)
            elif isinstance(value, str):
                value = catalog_text(value)
            assignments.append('"%s" = ?' % column.replace('"', '""'))
            params.append(value)
        if assignments:
            if self.db.execute('SELECT COUNT(*) FROM "preferences"').fetchone()[0] != 1:
                raise CatalogError("default.dat must hold exactly one preferences row")
            self.db.execute('UPDATE "preferences" SET ' + ", ".join(assignments), params)

    # catalog rows ----------------------------------------------------------------
    def add_category(self, name, description="", welcome=None, new=False, disabled=False):
        check_name("category", name)
        cur = self.db.execute(
            'INSERT INTO "categories" ("Category", "Description", "Welcome", "Disabled", "Label As New") '
            "VALUES (?, ?, ?, ?, ?)",
            (name.strip(), catalog_text(description), catalog_text(welcome), flag(disabled), flag(new)))
        return cur.lastrowid

    def add_sub_category(self, category, name, description="", welcome=None, new=False, disabled=False):
        check_name("sub category", name)
        cur = self.db.execute(
            'INSERT INTO "sub categories" ("Category", "Sub Category", "Description", "Welcome", "Disabled", '
            '"Label As New") VALUES (?, ?, ?, ?, ?, ?)',
            (category.strip(), name.strip(), catalog_text(description), catalog_text(welcome), flag(disabled),
             flag(new)))
        return cur.lastrowid

    ITEM_COLUMNS = ("Category", "Sub Category", "Product Name", "Price", "Catalog Number", "Short Description",
                    "Description", "Weight", "Photo", "Image Quality", "Image Placement", "Label As New",
                    "Disabled", "changed", "Image Changed")

    def item_row(self, category, sub_category, name, price=0.0, sku="", short="", description="", weight=0.0,
                 photo=None, quality=75, placement="Right", new=False, disabled=False):
        """The values of one [products] row in ITEM_COLUMNS order. A new item is marked
        changed, and its image changed when it has a photograph, as adding it in the
        program does, so that the next generation writes its page and pictures."""
        check_name("item", name)
        short = catalog_text(short)
        if short and len(short) > 255:
            raise CatalogError("short description of %r is longer than 255 characters" % name)
        return (category.strip(), sub_category.strip() if sub_category else None, name.strip(), float(price),
                sku.strip(), short, catalog_text(description), float(weight),
                sqlite3.Binary(photo) if photo else None, int(quality), placement, flag(new), flag(disabled),
                TRUE, flag(photo))

    def add_item(self, *args, **kwargs):
        return self.add_item_rows([self.item_row(*args, **kwargs)])

    def add_item_rows(self, rows):
        """Adds item rows made by item_row; answers the Counter of the last one."""
        sql = 'INSERT INTO "products" (%s) VALUES (%s)' % (
            ", ".join('"%s"' % c for c in self.ITEM_COLUMNS), ", ".join("?" * len(self.ITEM_COLUMNS)))
        last = None
        for row in rows:
            last = self.db.execute(sql, row).lastrowid
        return last

    def add_option_rows(self, rows):
        """Adds (product id, option, option value, price difference) rows, and every
        option name not yet in the catalog-wide list."""
        rows = list(rows)
        for _, option, value, _ in rows:
            check_name("option", option)
            if not value.strip():
                raise CatalogError("option %r has an empty value" % option)
            if option.lower() not in self._option_names:
                self.db.execute('INSERT INTO "options - available" ("Option") VALUES (?)', (option,))
                self._option_names.add(option.lower())
        self.db.executemany(
            'INSERT INTO "options - product" ("Product ID", "Option", "Option Value", "Price Difference") '
            "VALUES (?, ?, ?, ?)", [(pid, o.strip(), v.strip(), float(d)) for pid, o, v, d in rows])

    def add_shipping_band(self, low, high, amount, percentage=False):
        self.db.execute(
            'INSERT INTO "Shipping Configuration" ("Value Low", "Value High", "Shipping Amount", "Percentage") '
            "VALUES (?, ?, ?, ?)", (float(low), float(high), float(amount), flag(percentage)))

    # finishing -----------------------------------------------------------------
    def close(self):
        self.db.commit()
        self.db.close()

    def discard(self):
        try:
            self.db.close()
        finally:
            if os.path.exists(self.path):
                os.remove(self.path)

    def __enter__(self):
        return self

    def __exit__(self, kind, value, traceback):
        if kind is None:
            self.close()
        else:
            self.discard()
        return False


def program_directory():
    """Storemill's program directory, found as the program finds it."""
    home = os.environ.get("STOREMILL_HOME", "")
    if not home:
        data = os.environ.get("XDG_DATA_HOME", "") or os.path.join(os.path.expanduser("~"), ".local", "share")
        home = os.path.join(data, "storemill")
    return os.path.abspath(home)
