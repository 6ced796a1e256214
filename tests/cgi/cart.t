# The main order script run as a CGI process over a fixture store: serving
# pages, the cart buttons, and the refusals, with cookies off and on.
use strict;
use warnings;
use FindBin;
use lib "$FindBin::Bin/lib";
use Test::More;
use StmillFixture;

my $MugField = StmillFixture::item_field(1);
my $TeaField = StmillFixture::item_field(2);

for my $cookies (0, 1) {
    my $mode = $cookies ? 'cookies on' : 'cookies off';
    my $store = StmillFixture->new(use_cookies => $cookies);
    my $cart_id;

    # Every request of the shopper: the cart id in the form (cookies off) or
    # in the cookie (cookies on).
    my $post = sub {
        my (@pairs) = @_;
        return $store->run_cgi(body => StmillFixture::form(($cookies ? () : (cart_id => $cart_id // '')), @pairs),
            ($cookies && $cart_id ? (cookie => "other=1; stmill_cart_id=$cart_id") : ()));
    };
    my $cart_file = sub { "$store->{store}/carts/$_[0].cart" };

    subtest "$mode: pages are served with a cart id" => sub {
        my $r = $store->run_cgi(query => 'cart_id=&page=items/item1.htm');
        is($r->{code}, 200, 'served');
        like($r->{body}, qr/A sturdy stoneware mug/, 'the item page');
        my $id = StmillFixture::cart_id_of($r);
        ok(!-d "$store->{store}/carts" || !glob("$store->{store}/carts/*"), 'a visit makes no file');
        if ($cookies) {
            ok(!$r->{headers}{'set-cookie'}, 'and sets no cookie before something is in the cart');
            like($r->{body}, qr{<base href="http://shop\.example/store/items/">}, 'relative links still work');
        } else {
            ok($id, 'a fresh cart id');
            like($r->{body}, qr/NAME="cart_id" VALUE="$id"/, '%%cart_id%% filled');
            like($r->{body}, qr/NAME="page" VALUE="items\/item1\.htm"/, '%%page%% filled');
            ok(!$r->{headers}{'set-cookie'}, 'no cookie');
        }
        my $front = $store->run_cgi();
        like($front->{body}, qr/Kitchen<\/A>/, 'without a page the front page');
        like($front->{body}, qr/cart_id=[0-9a-f]{32}&page=cat1\.htm/, 'links through the script carry the id')
          unless $cookies;
    };

    subtest "$mode: add items, view, change and delete" => sub {
        my $r = $post->('page', 'items/item1.htm', 'option|1|1', 'Blue|2.50', 'option|2|1', 'Large|1.00',
            $MugField, '1', 'add_to_cart_button.x', '4', 'add_to_cart_button.y', '7');
        is($r->{code}, 200, 'added') or diag $r->{body};
        $cart_id = StmillFixture::cart_id_of($r);
        ok($cart_id && -f $cart_file->($cart_id), 'the cart is stored under its id');
        like($r->{headers}{'set-cookie'}[0], qr/\Astmill_cart_id=$cart_id; Path=\/; Max-Age=864000; HttpOnly/,
            'cookie kept for the configured days') if $cookies;
        like($r->{body}, qr/Mug.*Color: Blue \(\$2\.50\), Size: Large \(\$1\.00\).*<td>0\.5<\/td><td>\$8\.45<\/td><td>1<\/td>/s,
            'item, options, weight, unit price with the differences, quantity');

        $r = $post->('page', 'subcat1.htm', $TeaField, '1', 'add_to_cart_button.x', '1');
        like($r->{body}, qr/Green Tea.*\$12\.00/s, 'second item');
        like($r->{body}, qr/<b>Total<\/b><\/td><td class="number"><b>\$20\.45</, 'cart total');
        is(StmillFixture::cart_id_of($r), $cart_id, 'same cart');

        $r = $post->('page', 'subcat1.htm', $TeaField, '1', 'add_to_cart_button', 'Add');
        like($r->{body}, qr/Green Tea.*<td>2<\/td><td>\$24\.00/s, 'adding again raises the quantity');

        $r = $post->('page', 'cat1.htm', 'modify_cart_button.x', '1');
        like($r->{body}, qr/<th>Item<\/th><th>Options<\/th><th>Weight<\/th><th>Unit Price<\/th><th>Quantity<\/th><th>Subtotal<\/th>/,
            'configured column captions');
        like($r->{body}, qr/value="Change Quantity".*value="Delete Items".*value="Continue Shopping".*value="Purchase Now"/s,
            'cart buttons');

        $r = $post->('page', 'cat1.htm', 'change_quantity_button', 'Change Quantity');
        like($r->{body}, qr/<th>New Quantity<\/th>.*name="quantity_1" value="1".*name="quantity_2" value="2"/s, 'quantity boxes');
        $r = $post->('page', 'cat1.htm', 'quantity_1', '3', 'quantity_2', 'lots', 'submit_quantity_change_button', 'x');
        like($r->{body}, qr/<td>3<\/td><td>\$25\.35<\/td>.*<td>2<\/td><td>\$24\.00/s, 'new quantity; a bad one keeps the old');

        $r = $post->('page', 'cat1.htm', 'delete_items_button', 'Delete Items');
        like($r->{body}, qr/<th>Delete Items<\/th>.*name="delete_2"/s, 'delete boxes');
        $r = $post->('page', 'cat1.htm', 'delete_2', '1', 'submit_deletion_button', 'x');
        unlike($r->{body}, qr/Green Tea/, 'deleted');
        like($r->{body}, qr/Mug/, 'the rest stays');

        $r = $post->('page', 'cat1.htm', 'quantity_1', '0', 'submit_quantity_change_button', 'x');
        like($r->{body}, qr/Your shopping cart is empty/, 'quantity 0 removes the line');
    };

    subtest "$mode: back to the store" => sub {
        my $r = $post->('page', 'cat1.htm', 'continue_shopping_button', 'Continue Shopping');
        if ($cookies) {
            like($r->{status}, qr/\A302/, 'redirected');
            is($r->{headers}{location}[0], 'http://shop.example/store/cat1.htm', 'to the page');
        } else {
            like($r->{body}, qr/cart_id=$cart_id&page=subcat1\.htm/, 'served with the cart id in its links');
        }
        $r = $post->('page', 'items/item2.htm', 'return_to_frontpage_button.x', '1');
        if ($cookies) {
            is($r->{headers}{location}[0], 'http://shop.example/store/index.htm', 'front page');
        } else {
            like($r->{body}, qr/Kitchen<\/A>/, 'front page');
            like($r->{body}, qr/NAME="cart_id" value="$cart_id"/i, 'the search form gets the cart id');
        }
    };

    subtest "$mode: refusals" => sub {
        my $before = StmillFixture::read_file($cart_file->($cart_id));
        (my $cheap = $MugField) =~ s/\|4\.95\z/|0.01/;
        my $r = $post->('page', 'items/item1.htm', 'option|1|1', 'Red|0.00', 'option|2|1', 'Small|0.00', $cheap, '1',
            'add_to_cart_button.x', '1');
        is($r->{code}, 400, 'tampered price refused');
        like($r->{body}, qr/price differs from the catalog/, 'with a reason');
        $r = $post->('page', 'items/item1.htm', 'option|1|1', 'Red|-5.00', 'option|2|1', 'Small|0.00', $MugField, '1',
            'add_to_cart_button.x', '1');
        is($r->{code}, 400, 'tampered option price refused');
        $r = $post->('page', 'subcat1.htm', $TeaField, '-3', 'add_to_cart_button.x', '1');
        is($r->{code}, 400, 'negative quantity refused');
        is(StmillFixture::read_file($cart_file->($cart_id)), $before, 'cart unchanged');

        for my $page ('../../etc/passwd', '/etc/passwd', 'cgi-bin/stmill.setup', 'carts/' . $cart_id . '.cart') {
            $r = $store->run_cgi(query => 'cart_id=&page=' . $page);
            is($r->{code}, 400, "page=$page refused");
            unlike($r->{body}, qr/root:|stml_|stmill-cart/, 'nothing of the file shown');
        }
        $r = $post->('page', '../../etc/passwd', 'modify_cart_button.x', '1');
        is($r->{code}, 400, 'a posted page is checked as well');

        for my $forged ('1234', '../../etc/passwd', uc $cart_id, "$cart_id\n") {
            $r = $store->run_cgi(body => StmillFixture::form(cart_id => $forged, modify_cart_button => 'x'));
            if ($cookies) {
                is($r->{code}, 200, 'a posted cart id is ignored in cookie mode: ' . ($forged =~ s/\n/\\n/r));
                ok(!$r->{headers}{'set-cookie'}, 'and never becomes a cookie');
            } else {
                is($r->{code}, 400, 'forged cart id refused: ' . ($forged =~ s/\n/\\n/r));
            }
        }
        my $unknown = 'f' x 32;
        $r = $store->run_cgi(body => StmillFixture::form(cart_id => $unknown, modify_cart_button => 'x'),
            ($cookies ? (cookie => "stmill_cart_id=$unknown") : ()));
        is($r->{code}, 200, 'an unknown well-formed id is not an error');
        my $given = StmillFixture::cart_id_of($r);
        ok(($cookies || ($given && $given ne $unknown)) && !-e $cart_file->($unknown), 'but gets a new cart of its own');
        if ($cookies) {
            $r = $store->run_cgi(query => 'cart_id=&page=index.htm', cookie => 'stmill_cart_id=../../x');
            is($r->{code}, 200, 'a malformed cookie is replaced');
            isnt(StmillFixture::cart_id_of($r), '../../x', 'by a new id');
        }
        $r = $post->('search_request_button', 'Search', 'keywords', '<script>alert(1)</script>');
        unlike($r->{body}, qr/<script>alert/, 'search words echoed escaped');
        like($r->{body}, qr/&lt;script&gt;alert\(1\)&lt;\/script&gt;/, 'as text');
        ok(-e "$store->{store}/carts/.htaccess", 'private directories denied');
        like(StmillFixture::read_file("$store->{store}/carts/.htaccess"), qr/Require all denied.*Deny from all/s,
            'for both server dialects');
    };

    subtest "$mode: search" => sub {
        my $r = $post->('search_request_button', 'Search', 'keywords', '  STONEWARE mug ');
        like($r->{body}, qr/<li><a href="[^"]*item1\.htm">Mug<\/a><span class="price">\$4\.95<\/span><\/li>/,
            'match listed with its title and price');
        unlike($r->{body}, qr/item2\.htm/, 'every word must match');
        my $link = $cookies ? 'http://shop.example/store/items/item1.htm' : "stmill.cgi?cart_id=$cart_id&amp;page=items%2Fitem1.htm";
        like($r->{body}, qr/href="\Q$link\E"/, 'linked for the cart mode');
        like($r->{body}, qr/NAME="keywords" SIZE="10"/, 'the compact search form');
        $r = $post->('search_request_button', 'Search', 'keywords', 'tea');
        like($r->{body}, qr/item1\.htm.*item2\.htm/s, 'several matches in item order');
        $r = $post->('search_request_button', 'Search', 'keywords', 'zeppelin');
        like($r->{body}, qr/No items matched your search/, 'no match');
    };
}

subtest 'old carts are removed' => sub {
    my $store = StmillFixture->new(use_cookies => 1, settings => { keep_days => 2 });
    mkdir "$store->{store}/carts";
    my $old = "$store->{store}/carts/" . ('a' x 32) . '.cart';
    my $young = "$store->{store}/carts/" . ('b' x 32) . '.cart';
    StmillFixture::write_file($_, "stmill-cart\t1\n") for $old, $young;
    utime time - 3 * 86400, time - 3 * 86400, $old;
    utime time - 1 * 86400, time - 1 * 86400, $young;
    $store->run_cgi(query => 'page=index.htm');
    ok(-e $old, 'a visit removes nothing (it writes nothing)');
    $store->run_cgi(body => StmillFixture::form($TeaField, '1', 'add_to_cart_button.x', '1'));
    ok(!-e $old, 'a cart older than the configured days is gone');
    ok(-e $young, 'a younger one stays');
};

done_testing();
