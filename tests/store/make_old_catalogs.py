"""Writes catalog files as the older versions of Storemill left them, one per
version from which an upgrade step starts: catalogNNN.smc in the
given directory.

The "060" catalog is built from the base schema of that version:
the base fields of the preferences record, plus the fields that later steps
rename or delete. Every later version is that catalog with the schema changes
of the steps up to it, written down here a second time on their own (names and types only; defaults and row values are what the chain under
test writes, so they are not repeated here). The files hold a few categories,
items with weights, options and preferences so that a test can see them come
through the upgrade.

Usage: make_old_catalogs.py OUTPUT_DIRECTORY
"""
import pathlib
import sqlite3
import sys

B, I, L, D, T, M, BLOB = "BOOLEAN", "SMALLINT", "INTEGER", "DOUBLE", "VARCHAR(50) COLLATE NOCASE", "TEXT COLLATE NOCASE", "BLOB"
# The type older versions gave item weights and the sales tax rate (the
# steps to 140 and 100 convert them).
SINGLE, OLD_TAX = "SINGLE", "VARCHAR(50) COLLATE NOCASE"

BASE_PREFERENCES = [
    ("Version", T), ("Preferences force item page update", B),
    ("Store Name", T), ("Admin Email", T), ("Order Email", T),
    ("Company Name", T), ("Company Address", T), ("Company Address 2", T), ("Company City", T),
    ("Company State - Province", T), ("Company Zip Code", T), ("Company Country", T),
    ("Company Phone", T), ("Company Fax", T), ("HTML File", T), ("Images Path To Theme Dir", T),
    ("Images Store Front Header", T), ("Images Store Front Background", T), ("Images Category Header", T),
    ("Images Category Background", T), ("Images Sub Category Header", T), ("Images Sub Category Background", T),
    ("Images Product Header", T), ("Images Product Background", T), ("Images Add Cart", T),
    ("Images Return To Category", T), ("Images View Cart", T), ("Images Check Out", T),
    ("Images Return To Store Front", T), ("Images Return To Sub Category", T),
    ("Images Photo Available Icon", T), ("Images Full Details Icon", T),
    ("Preferences category display format", T), ("Preferences Subcategory display format", T),
    ("Preferences number of columns", I), ("Preferences number of subcat columns", I),
    ("Preferences storefront cat description", B), ("Preferences subcatnames on storefront", B),
    ("Preferences catpage subcat description", B), ("Preferences item names on subcat page", B),
    ("Preferences display thumbnail", B),
    ("Preferences item thumbnail max width", I), ("Preferences item thumbnail max height", I),
    ("Preferences item image  max width", I), ("Preferences item image  max height", I),
    ("Preferences resample item images", B), ("Preferences display sku", B), ("Preferences display weight", B),
    ("Preferences META description", T), ("Preferences META keywords", T),
    ("Preferences resample imported images", B),
    ("Preferences import images max width", I), ("Preferences import images max height", I),
    ("Order Enabled", B), ("order shipping calculation method", T),
    ("Order Accept Visa", B), ("Order Accept Checks", B),
    ("Order Sales Tax Percentage", OLD_TAX), ("Order currency symbol", T),
    ("Order URL To CGI", T), ("Order Secure Server URL", T), ("Order URL to website", T),
]

BASE_TABLES = {
    "categories": [("Counter", "INTEGER PRIMARY KEY AUTOINCREMENT"), ("Category", T), ("Description", M),
                   ("Welcome", M), ("Disabled", B)],
    "sub categories": [("Counter", "INTEGER PRIMARY KEY AUTOINCREMENT"), ("Category", T), ("Sub Category", T),
                       ("Description", M), ("Welcome", M), ("Disabled", B)],
    "products": [("Counter", "INTEGER PRIMARY KEY AUTOINCREMENT"), ("Category", T), ("Sub Category", T),
                 ("Product Name", T), ("Price", D), ("Catalog Number", T),
                 ("Short Description", "VARCHAR(255) COLLATE NOCASE"), ("Description", M), ("Weight", SINGLE),
                 ("Photo", BLOB), ("Disabled", B), ("changed", B), ("Image Changed", B)],
    "options - available": [("Option", T)],
    "options - product": [("Product ID", L), ("Option", T), ("Option Value", T), ("Price Difference", D)],
    "preferences": BASE_PREFERENCES,
}

P = "preferences"


def add(table, *fields):
    return [("add", table, name, kind) for name, kind in fields]


def prefs(kind, *names):
    return add(P, *[(name, kind) for name in names])


# The schema changes of each step, by the version it leads to.
STEPS = [
    ("070", prefs(L, "Color Background", "Color Text", "Color Alink", "Color Vlink", "Color Link", "Margin Top",
                  "Margin Left")
     + prefs(B, "Margin Use Top", "Margin Use Left", "Preferences NavVertical", "Preferences Set")
     + prefs(M, "Preferences Welcome Message")
     + prefs(T, "PopUp Text Storefront Header", "PopUp Text Category Header", "PopUp Text SubCategory Header",
             "PopUp Text Product Header", "PopUp Text GoTop")
     + [("rename", P, "Images Return To Category", "Images Add To Cart Large"),
        ("rename", P, "Images Return To Sub Category", "Images Product New"),
        ("rename", P, "Images Photo Available Icon", "Images GoTop"),
        ("drop", P, "Images Full Details Icon")]),
    ("080", prefs(T, "Publish Remote Server", "Publish Login Name", "Publish Password")
     + prefs(B, "Publish Delete Unreferenced", "Publish Update Changed")
     + prefs(L, "Publish Time Zone Offset", "Publish Tolerance")
     + prefs(B, "Publish Auto Connect") + prefs(L, "Publish Auto Connect Wait")
     + prefs(T, "Publish Auto Connect Session") + prefs(B, "Publish Only StMill Files")
     + prefs(T, "Publish Path To Catalog HTML", "Server Path To HTML", "Server URL To HTML",
             "Server Path To Catalog CGI", "Server URL To Catalog CGI", "Server Path To Secure CGI",
             "Server URL To Secure CGI")
     + prefs(B, "International Symbol After Value") + prefs(T, "Order Sales Tax Charge From")
     + prefs(M, "Order Form Statement") + prefs(B, "Order Enable Shipping", "Order Enable Sales Tax")
     + prefs(T, "Order Sales Tax Related Field") + prefs(B, "Server Initialize CGI")
     + [("rename", P, "Order currency symbol", "International currency symbol"),
        ("drop", P, "Order URL To CGI"), ("drop", P, "Order Secure Server URL"), ("drop", P, "Order URL to website"),
        ("create", "Order Form Fields", [("Order", L), ("Group Divider", B), ("Field Name", T), ("Name", T),
                                         ("Max Length", L), ("Size", L), ("Required", B), ("Password Field", B)]),
        ("create", "Shipping Configuration", [("Value Low", D), ("Value High", D), ("Shipping Amount", D),
                                              ("Percentage", B)])]),
    ("081", prefs(T, "Server True Path To Cat HTML")),
    ("082", []),
    ("090", [("drop", P, "Server Initialize CGI")] + prefs(T, "Server Type", "Server Script Name")
     + prefs(B, "Server Force CGI Update")),
    ("091", add("products", ("Image Placement", T), ("Image Quality", L), ("Label As New", B))
     + prefs(L, "Image Store Quality")),
    ("095", prefs(B, "Preferences Sort Cats Alphabetically", "Preferences Sort Sub Cats Alphabetically")),
    ("096", prefs(T, "International Weight Units")),
    ("097", prefs(T, "Preferences Perl Path", "Preferences Sendmail Path")
     + add("categories", ("Label As New", B)) + add("sub categories", ("Label As New", B))),
    ("098", prefs(T, "Server NT Path To Catalog", "Server NT Path To CGI")),
    ("099", prefs(B, "Preferences Display Search Form", "Preferences Search Form Orientation Vertical",
                  "Preferences Auto Label As New", "Preferences Display SKU On Category Pages",
                  "Preferences Display Weight On Category Pages", "Order Use Payment Processor")
     + prefs(T, "Order Processor To Use", "Order Processor Login Name", "Order Initial Form Statement",
             "Preferences Search Form Statement")
     + prefs(M, "Order Form Submit Thank You") + add("Order Form Fields", ("Pre Order Form Field", B))),
    ("100", [("drop", P, "Order Sales Tax Percentage"), ("drop", P, "Order Initial Form Statement")]
     + prefs(B, "Use Trivex Secure Server") + prefs(M, "Order Initial Form Statement")
     + prefs(D, "Order Sales Tax Percentage")
     + prefs(T, "Text Label Size", "Text Description Size", "AuthorizeNet Version", "Order Trivex Secure Redirect")
     + prefs(B, "Order Trivex Encrypt")),
    ("101", prefs(B, "Order Use Cookies")
     + prefs(T, "International Item Text", "International Weight Text", "International Options Text",
             "International Unit Price Text", "International Quantity Text", "International SubTotal Text",
             "International Total Text", "International Grand Total Text",
             "International Proceed With Order Text", "International Submit Order Text",
             "International Change Quantity Text", "International Delete Items Text",
             "International Continue Shopping Text", "International Return To FrontPage Text",
             "International Purchase Now Text")),
    ("102", prefs(T, "International New Quantity", "International Delete Items Header", "International Shipping",
                  "International Sales Tax", "International Submit Quantity Change", "International Submit Deletion")),
    ("103", prefs(I, "Order Carts Days")),
    ("110", prefs(M, "AuthorizeNet Optional")),
    ("120", []),
    ("130", []),
    ("131", []),
    ("132", prefs(T, "Preferences Image Editor")),
    ("140", [("drop", P, "Publish Time Zone Offset")] + prefs(B, "Order Tax After Shipping")
     + prefs(D, "Publish Time Zone Offset")
     + [("drop", "products", "Weight")] + add("products", ("Weight", D))),
]

VERSIONS = ["060"] + [to for to, _ in STEPS]


def q(name):
    return '"' + name.replace('"', '""') + '"'


def create(db, table, fields):
    db.execute(f"CREATE TABLE {q(table)} (" + ", ".join(f"{q(n)} {k}" for n, k in fields) + ")")


def apply(db, ops):
    for op in ops:
        kind, table = op[0], op[1]
        if kind == "add":
            db.execute(f"ALTER TABLE {q(table)} ADD COLUMN {q(op[2])} {op[3]}")
        elif kind == "rename":
            db.execute(f"ALTER TABLE {q(table)} RENAME COLUMN {q(op[2])} TO {q(op[3])}")
        elif kind == "drop":
            db.execute(f"ALTER TABLE {q(table)} DROP COLUMN {q(op[2])}")
        elif kind == "create":
            create(db, table, op[2])


def columns(db, table):
    return {row[1].lower() for row in db.execute(f"PRAGMA table_info({q(table)})")}


def set_pref(db, field, value):
    if field.lower() in columns(db, P):
        db.execute(f"UPDATE preferences SET {q(field)} = ?", (value,))


WEIGHTS = [(2.5, "Hiking Boot"), (0.75, "Beach Sandal"), (0.125, "Shoe Polish"), (12, "Travel Bag"),
           (None, "Empty Box")]


def fill_base(db):
    """The 060 catalog's rows."""
    db.executemany("INSERT INTO categories (Category, Description, Disabled) VALUES (?, ?, ?)",
                   [("Shoes", "Shoes for every road", 0), ("Bags", "Bags and cases", -1)])
    db.executemany('INSERT INTO "sub categories" (Category, "Sub Category", Description, Disabled) VALUES (?, ?, ?, 0)',
                   [("Shoes", "Boots", "Tall ones"), ("Shoes", "Sandals", "Open ones")])
    items = [
        ("Shoes", "Boots", "Hiking Boot", 89.5, "HB-1", "Sturdy", "A boot for the hills", 2.5),
        ("Shoes", "Sandals", "Beach Sandal", 19.0, "BS-2", "Light", "For the beach", 0.75),
        ("Shoes", None, "Shoe Polish", 4.25, "SP-3", "Black", "Keeps them shining", 0.125),
        ("Bags", None, "Travel Bag", 120.0, "TB-4", "Roomy", "Carries a week", 12),
        ("Bags", None, "Empty Box", 1.0, "EB-5", "", "", None),
    ]
    db.executemany('INSERT INTO products (Category, "Sub Category", "Product Name", Price, "Catalog Number", '
                   '"Short Description", Description, Weight, Photo, Disabled, changed, "Image Changed") '
                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, X'FFD8FFE0', 0, -1, -1)", items)
    db.executemany('INSERT INTO "options - available" (Option) VALUES (?)', [("Size",), ("Colour",)])
    db.executemany('INSERT INTO "options - product" ("Product ID", Option, "Option Value", "Price Difference") '
                   "VALUES (?, ?, ?, ?)", [(1, "Size", "42", 0), (1, "Size", "44", 2.5), (2, "Colour", "Red", 0)])
    values = {
        "Version": "060", "Preferences force item page update": 0, "Store Name": "Old Shop",
        "Admin Email": "admin@example.com", "Order Email": "orders@example.com", "Company Name": "Old Shop Ltd",
        "Company City": "Ann Arbor", "HTML File": "/srv/shop/index.htm",
        "Images Add Cart": "addcart.gif", "Images Return To Category": "retcat.gif",
        "Images Return To Sub Category": "retsub.gif", "Images Photo Available Icon": "photo.gif",
        "Images Full Details Icon": "details.gif", "Preferences category display format": "List",
        "Preferences number of columns": 3, "Preferences item image  max width": 320,
        "Preferences display weight": -1, "Order Enabled": -1, "order shipping calculation method": "weight",
        "Order Accept Visa": -1, "Order Accept Checks": -1, "Order Sales Tax Percentage": "6.25",
        "Order currency symbol": "£", "Order URL To CGI": "http://old.example.com/cgi-bin/",
        "Order Secure Server URL": "https://old.example.com/", "Order URL to website": "http://old.example.com/",
    }
    names = list(values)
    db.execute("INSERT INTO preferences (" + ", ".join(q(n) for n in names) + ") VALUES ("
               + ", ".join("?" for _ in names) + ")", [values[n] for n in names])


def fill_version(db, version):
    """Values the merchant set with the version that added the field."""
    set_pref(db, "Version", version)
    set_pref(db, "Publish Time Zone Offset", -5)
    set_pref(db, "Publish Remote Server", "ftp.example.com")
    set_pref(db, "Order Initial Form Statement", "Please tell us who you are.")
    set_pref(db, "Order Processor Login Name", "merchant7")
    set_pref(db, "International Weight Units", "Kg")
    if int(version) >= 100:  # the rate was entered again into the field of its new type
        set_pref(db, "Order Sales Tax Percentage", 6.25)
    if int(version) >= 140:  # and so were the weights
        db.executemany('UPDATE products SET Weight = ? WHERE "Product Name" = ?', WEIGHTS)
    if "order form fields" in {r[0].lower() for r in db.execute("SELECT name FROM sqlite_master")}:
        if db.execute('SELECT count(*) FROM "Order Form Fields"').fetchone()[0] == 0:
            db.executemany('INSERT INTO "Order Form Fields" ("Order", "Group Divider", "Field Name", Name, '
                           '"Max Length", Size, Required, "Password Field") VALUES (?, ?, ?, ?, 45, ?, ?, 0)',
                           [(1, -1, "customer_information", "Customer Information", 0, 0),
                            (2, 0, "name", "Name", 35, -1), (3, 0, "email", "Email", 25, -1)])
            db.executemany('INSERT INTO "Shipping Configuration" ("Value Low", "Value High", "Shipping Amount", '
                           "Percentage) VALUES (?, ?, ?, ?)", [(0, 50, 5, 0), (50, 1000, 10, -1)])


def write(directory):
    directory.mkdir(parents=True, exist_ok=True)
    for index, version in enumerate(VERSIONS):
        path = directory / f"catalog{version}.smc"
        if path.exists():
            path.unlink()
        db = sqlite3.connect(path)
        for table, fields in BASE_TABLES.items():
            create(db, table, fields)
        fill_base(db)
        for _, ops in STEPS[:index]:
            apply(db, ops)
        fill_version(db, version)
        db.commit()
        db.close()


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    write(pathlib.Path(sys.argv[1]))
