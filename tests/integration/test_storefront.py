"""The generated store as an accessibility checker, a search engine and a
phone see it: axe-core (from npm) runs in Chromium over the store front,
category, sub category and item pages, the cart and both order forms and the
confirmation, served by lighttpd with the real order scripts; no page may
have a critical or serious violation, none may scroll sideways on a 360 px
screen, and the item page's structured data holds the item's real price.
Screenshots of every page at 1280 and 360 px are kept under
build/test-output/storefront/ for a look."""

import json
import os
import re
import shutil
import tempfile
import unittest

from selenium.webdriver.common.by import By

import servers
import store_fixture
from test_shopper import Shopper

HERE = os.path.dirname(os.path.abspath(__file__))
AXE = os.path.join(HERE, "node_modules", "axe-core", "axe.min.js")
SHOTS = os.path.join(store_fixture.build_dir(), "test-output", "storefront")
WIDTHS = (1280, 360)


class StorefrontTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not os.path.isfile(AXE):
            raise unittest.SkipTest("axe-core is not installed (scripts/install-deps.sh --tests installs it)")
        with open(AXE, encoding="utf-8") as f:
            cls.axe = f.read()
        cls.work = tempfile.mkdtemp(prefix="stmill-storefront-")
        servers.watch_directory(cls.work)
        cls.addClassCleanup(shutil.rmtree, cls.work, ignore_errors=True)
        store = os.path.join(cls.work, "store")
        os.makedirs(store)
        cls.server = servers.Lighttpd(store, cls.work).start()
        cls.addClassCleanup(cls.server.stop)
        cls.shop = store_fixture.Shop(cls.work, cls.server.base_url, use_cookies=True)
        cls.shop.generate()
        cls.browser = servers.Browser(cls.work).start()
        cls.addClassCleanup(cls.browser.stop)
        cls.items = cls.shop.counters()[0]
        os.makedirs(SHOTS, exist_ok=True)

    # -------------------------------------------------------------------------
    def look(self, name):
        """Checks the page the browser shows, at both widths."""
        driver = self.browser.driver
        problems = []
        for width in WIDTHS:
            # The page laid out as on a screen of that width (a phone's below
            # 600 px, where the viewport tag counts).
            metrics = {"width": width, "height": 900, "deviceScaleFactor": 1, "mobile": width < 600}
            driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", metrics)
            sideways = driver.execute_script(
                "return document.documentElement.scrollWidth - document.documentElement.clientWidth")
            if width <= 360 and sideways > 0:
                wide = driver.execute_script("""
                    const limit = document.documentElement.clientWidth;
                    return [...document.querySelectorAll('body *')]
                      .filter(e => e.getBoundingClientRect().right > limit + 0.5)
                      .slice(0, 5).map(e => e.outerHTML.slice(0, 120));""")
                problems.append("%s scrolls sideways by %d px at %d px: %s" % (name, sideways, width, wide))
            # The whole page in one picture.
            height = driver.execute_script("return document.documentElement.scrollHeight")
            driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", dict(metrics, height=min(max(height, 600), 6000)))
            driver.save_screenshot(os.path.join(SHOTS, "%s-%d.png" % (name, width)))
        driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})

        driver.execute_script(self.axe)
        found = driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            axe.run(document, {resultTypes: ['violations']})
               .then(r => done(r.violations.map(v => ({id: v.id, impact: v.impact, help: v.help,
                                                       nodes: v.nodes.slice(0, 3).map(n => n.html)}))))
               .catch(e => done([{id: 'axe-error', impact: 'critical', help: String(e), nodes: []}]));""")
        for violation in found:
            if violation["impact"] in ("critical", "serious"):
                problems.append("%s: %s (%s) %s: %s" % (name, violation["id"], violation["impact"],
                                                        violation["help"], violation["nodes"]))
        return problems

    def test_every_page_of_the_shoppers_path(self):
        driver = self.browser.driver
        driver.set_script_timeout(servers.WAIT_SECONDS)
        s = Shopper(self, driver, use_cookies=True)
        mug = self.items["Harbour Mug"]
        problems = []

        s.open(self.server.base_url, store_fixture.STORE_NAME)
        problems += self.look("front")
        s.click(s.link("Kitchen"), "%s: Kitchen" % store_fixture.STORE_NAME)
        problems += self.look("category")
        s.click(s.link("Mugs & Cups"), "Mugs & Cups")
        problems += self.look("subcategory")
        s.click(s.link("Harbour Mug"), "Harbour Mug")
        problems += self.look("item")

        # The item's structured data: the real price in the store's currency.
        blocks = re.findall(r'<script type="application/ld\+json">(.*?)</script>', driver.page_source, re.S)
        data = [json.loads(block) for block in blocks]
        products = [d for d in data if d.get("@type") == "Product"]
        self.assertEqual(len(products), 1, data)
        self.assertEqual(products[0]["name"], "Harbour Mug")
        self.assertEqual(products[0]["sku"], "KM-101")
        self.assertEqual(products[0]["offers"]["price"], "18.00")
        self.assertEqual(products[0]["offers"]["priceCurrency"], "USD")
        self.assertEqual(products[0]["offers"]["url"],
                         self.server.base_url + "items/item%d%s" % (mug, store_fixture.EXT))
        self.assertIn("BreadcrumbList", [d.get("@type") for d in data])

        s.click(s.button("add_to_cart_button"), "Shopping Cart")
        problems += self.look("cart")
        s.click(s.button("order_form_button"), "Check Out")
        problems += self.look("order-form-1")
        driver.find_element(By.NAME, "03_name").send_keys("Ann Buyer")
        driver.find_element(By.NAME, "06_state").send_keys("MI")
        driver.find_element(By.NAME, "08_email").send_keys("ann@buyer.example")
        s.click(s.button("initial_order_form_button"), "Check Out")
        problems += self.look("order-form-2")
        for name, value in {"04_street": "1 Lake Road", "05_city": "Lakeside", "07_zip": "49000",
                            "13_credit_card_number": "4111 1111 1111 1111",
                            "14_expiration_date": "12/29"}.items():
            driver.find_element(By.NAME, name).send_keys(value)
        s.click(s.button("final_order_form_button"), "Order Complete")
        problems += self.look("confirmation")

        s.click(s.link("Return To FrontPage"), store_fixture.STORE_NAME)
        driver.find_element(By.NAME, "keywords").send_keys("teapot")
        s.click(driver.find_element(By.CSS_SELECTOR, "input[type=submit][name=search_request_button]"),
                "Search Results")
        problems += self.look("search-results")

        self.assertEqual(problems, [], "\n".join(problems))


if __name__ == "__main__":
    unittest.main()
