# The order scripts' pure logic: money, shipping bands, tax, totals, the item
# list and add-to-cart checks, page names, cart ids, mail headers, ShiftText.
use strict;
use warnings;
use FindBin;
use lib "$FindBin::Bin/lib";
use Test::More;
use File::Temp qw(tempdir);
use StmillFixture qw(load_libraries source_dir);

load_libraries();

subtest 'money texts are read and written exactly' => sub {
    my @cases = (
        [ '4.95', 495 ], [ '1,234.50', 123450 ], [ '-1.5', -150 ], [ '7', 700 ], [ '.5', 50 ],
        [ '0.005', 1 ], [ '2.504', 250 ], [ 'abc', undef ], [ '', undef ], [ '1.2.3', undef ],
    );
    is(scalar Stmill::Order::parse_cents($_->[0]), $_->[1], "parse '$_->[0]'") for @cases;
    is(Stmill::Order::format_money(123450, '$', 'front'), '$1,234.50', 'symbol before');
    is(Stmill::Order::format_money(123450, 'EUR', 'back'), '1,234.50 EUR', 'symbol after');
    is(Stmill::Order::format_money(5, '$', 'front'), '$0.05', 'cents only');
    is(Stmill::Order::plain_amount(100000050), '1000000.50', 'payment services get no grouping');
};

subtest 'shipping bands' => sub {
    my @price = ('"0-20|||5"' =~ /"(.*)"/, '20.01-100|||10%');
    my @units = ('|1-2||3', '|3-5||4%');
    my @weight = ('||0-1.5|2.5', '||2-10|7');
    my @cases = (
        # bands, subtotal cents, units, weight, expected cents, what
        [ \@price, 0,      1, 0,   500,  'price: lower bound is inside' ],
        [ \@price, 2000,   1, 0,   500,  'price: upper bound is inside' ],
        [ \@price, 2001,   1, 0,   200,  'price: next band, percentage of the items' ],
        [ \@price, 10000,  1, 0,   1000, 'price: upper bound of a percentage band' ],
        [ \@price, 10001,  1, 0,   0,    'price: above every band ships free' ],
        [ \@units, 999,    2, 0,   300,  'units: fixed amount' ],
        [ \@units, 1234,   5, 0,   49,   'units: 4% of 12.34 rounds to 0.49' ],
        [ \@units, 1234,   6, 0,   0,    'units: outside every band' ],
        [ \@weight, 1000,  3, 1.5, 250,  'weight: bound with a fraction is inside' ],
        [ \@weight, 1000,  3, 1.75, 0,   'weight: in the gap between bands' ],
        [ \@weight, 1000,  3, 10,  700,  'weight: upper bound' ],
        [ [ '%' ], 1000,   1, 0,   0,    'an entry for no known basis is ignored' ],
        [ [],      1000,   1, 0,   0,    'no bands' ],
    );
    for my $case (@cases) {
        my ($bands, $subtotal, $units, $weight, $expected, $what) = @$case;
        is(Stmill::Order::shipping_cents($bands, $subtotal, $units, $weight), $expected, $what);
    }
};

subtest 'totals with tax before and after shipping' => sub {
    my $lines = [
        { total_cents => 990,  quantity => 2, weight => 0.5 },
        { total_cents => 2450, quantity => 1, weight => 2 },
    ];
    my %base = (shipping_enabled => 1, shipping_bands => ['0-20|||5', '20.01-100|||10%'], tax_enabled => 1,
        tax_rate => '0.06', tax_locations => [ 'MI', 'Michigan', 'Mich' ]);
    my @cases = (
        # tax entry, after shipping, shipping, tax, grand
        [ 'michigan', 0, 344, 206, 3990 ],
        [ ' MI ',     1, 344, 227, 4011 ],
        [ 'Ohio',     0, 344, 0,   3784 ],
        [ 'Mic',      0, 344, 0,   3784 ],
        [ undef,      0, 344, 0,   3784 ],
    );
    for my $case (@cases) {
        my ($entry, $after, $shipping, $tax, $grand) = @$case;
        my $totals = Stmill::Order::order_totals($lines, { %base, tax_entry => $entry, tax_after_shipping => $after });
        my $what = (defined $entry ? "'$entry'" : 'no entry') . ($after ? ', tax after shipping' : '');
        is_deeply([ @$totals{qw(subtotal units shipping tax grand)} ], [ 3440, 3, $shipping, $tax, $grand ], $what);
        ok(abs($totals->{weight} - 3) < 1e-9, "weight counts quantities ($what)");
    }
    my $off = Stmill::Order::order_totals($lines, { %base, shipping_enabled => 0, tax_enabled => 0, tax_entry => 'MI' });
    is_deeply([ @$off{qw(shipping tax grand)} ], [ 0, 0, 3440 ], 'charges switched off');
};

my $dir = tempdir(CLEANUP => 1);
sub item_list {
    my ($text) = @_;
    open(my $fh, '>', "$dir/items.txt") or die;
    print {$fh} $text;
    close $fh;
    return Stmill::Order::read_item_list("$dir/items.txt");
}

subtest 'item list and add-to-cart fields' => sub {
    my ($items, $why) = item_list("# header\n\n12\tMug\tM-1\tKitchen,Cups\t0.5\t4.95\tColor\tBlue\t2.5\tColor\tRed\t0"
          . "\tSize\tLarge\t1\tSize\tSmall\t-0.5\r\n13\tTea  Pot\tA|B\tKitchen\t\t10\n");
    ok($items, 'list read') or diag $why;
    is_deeply([ map { $_->{name} } @{ $items->{12}{options} } ], [ 'Color', 'Size' ], 'options in select order');
    my @fields = (
        [ 'item-12|Mug|M-1|Kitchen,Cups|0.5|4.95',   1, 'exact field' ],
        [ 'item-12|Mug|M-1|Kitchen,Cups|0.50|4.950', 1, 'numbers written differently' ],
        [ 'item-12|Mug|M-1|Kitchen,Cups|0.5|0.01',   0, 'tampered price' ],
        [ 'item-12|Mug|M-1|Kitchen,Cups|0|4.95',     0, 'tampered weight' ],
        [ 'item-12|Cup|M-1|Kitchen,Cups|0.5|4.95',   0, 'other name' ],
        [ 'item-12|Mug|M-1|Garden|0.5|4.95',         0, 'other category' ],
        [ 'item-99|Mug|M-1|Kitchen,Cups|0.5|4.95',   0, 'unknown counter' ],
        [ 'item-13|Tea Pot|A|B|Kitchen||10',         1, 'catalog number holding a bar, blanks collapsed, no weight' ],
        [ 'item-12|Mug',                             0, 'too few parts' ],
    );
    for my $case (@fields) {
        my ($field, $accepted, $what) = @$case;
        my ($item) = Stmill::Order::match_item_field($items, $field);
        is(!!$item, !!$accepted, $what);
    }
    my $mug = $items->{12};
    my @choices = (
        [ { 1 => 'Blue|2.50', 2 => 'Small|-0.50' }, [ 'Blue', 'Small' ], 'listed choices' ],
        [ { 1 => 'Blue|0.00', 2 => 'Small|-0.50' }, undef, 'tampered price difference' ],
        [ { 1 => 'Green|0.00', 2 => 'Small|-0.50' }, undef, 'value not offered' ],
        [ { 1 => 'Blue|2.50' }, undef, 'an option left out' ],
        [ { 1 => 'Blue|2.50', 2 => 'Small|-0.50', 3 => 'x|0' }, undef, 'an option the item lacks' ],
    );
    for my $case (@choices) {
        my ($posted, $expected, $what) = @$case;
        my ($chosen) = Stmill::Order::match_options($mug, $posted);
        is_deeply($chosen, $expected, $what);
    }
    my ($bad, $error) = item_list("12\tMug\tM-1\tKitchen\t0.5\tcheap\n");
    ok(!$bad && $error =~ /line 1/, 'a malformed price is reported with its line');
    is(Stmill::Order::valid_quantity($_->[0]), $_->[1], "quantity '$_->[0]'")
      for ['1', 1], ['0042', 42], ['9999', 9999], ['10000', undef], ['-1', undef], ['0', undef], ['1.5', undef];
};

subtest 'carts are stored, priced from the list and escaped' => sub {
    my ($items) = item_list("1\tMug\t\tKitchen\t0.5\t4.95\tColor\tRed\t0\tColor\tBlue\t2.5\n2\tTea\t\tKitchen\t0\t3\n");
    my $id = Stmill::CGI::new_cart_id();
    my $cart = Stmill::Order::empty_cart();
    Stmill::Order::add_to_cart($cart, 1, 2, ['Blue']);
    Stmill::Order::add_to_cart($cart, 1, 1, ['Blue']);
    Stmill::Order::add_to_cart($cart, 2, 1, []);
    $cart->{fields} = [ [ '01_name', "Ann\tB\\\nC" ] ];
    ok((Stmill::Order::save_cart($dir, $id, $cart))[0], 'saved');
    my $loaded = Stmill::Order::load_cart($dir, $id);
    is_deeply($loaded, $cart, 'read back as written');
    my ($lines) = Stmill::Order::priced_lines($items, $loaded);
    is_deeply([ map { [ $_->{quantity}, $_->{unit_cents}, $_->{total_cents} ] } @$lines ], [ [ 3, 745, 2235 ], [ 1, 300, 300 ] ],
        'same item and options merge; option price difference added');
    my ($after_change, $dropped) = Stmill::Order::priced_lines((item_list("2\tTea\t\tKitchen\t0\t3.5\n"))[0], $loaded);
    is_deeply([ $dropped, $after_change->[0]{unit_cents} ], [ 1, 350 ], 'removed item dropped, new price used');

    utime time - 3 * 86400, time - 3 * 86400, "$dir/$id.cart";
    my $fresh = Stmill::CGI::new_cart_id();
    Stmill::Order::save_cart($dir, $fresh, $cart);
    is(Stmill::Order::remove_old_carts($dir, 2), 1, 'one old cart removed');
    ok(!-e "$dir/$id.cart" && -e "$dir/$fresh.cart", 'the old one, not the fresh one');
    is(Stmill::Order::remove_old_carts($dir, 2), 0, 'not again within the hour');
};

subtest 'page names and cart ids' => sub {
    my @pages = (
        [ 'index.htm', 1 ], [ 'cat12.htm', 1 ], [ 'subcat3.htm', 1 ], [ 'items/item7.htm', 1 ],
        [ 'orderform.htm', 1 ], [ 'initialorderform.htm', 1 ], [ '../../etc/passwd', 0 ], [ '/etc/passwd', 0 ],
        [ 'items/../cat1.htm', 0 ], [ 'cat1.html', 0 ], [ 'cat.htm', 0 ], [ 'stmill.setup', 0 ],
        [ 'carts/0123.cart', 0 ], [ "cat1.htm\0", 0 ], [ 'items\\item1.htm', 0 ], [ 'CAT1.htm', 0 ], [ '', 0 ],
    );
    is(Stmill::CGI::valid_page_name($_->[0], 'index.htm', '.htm'), $_->[1], "page '$_->[0]'") for @pages;
    is(Stmill::CGI::page_extension('orderform.htm'), '.htm', 'extension from the order form name');
    my $id = Stmill::CGI::new_cart_id();
    isnt($id, Stmill::CGI::new_cart_id(), 'ids differ');
    is(Stmill::CGI::valid_cart_id($_->[0]), $_->[1], "cart id '$_->[0]'")
      for [ $id, 1 ], [ uc $id, 0 ], [ substr($id, 1), 0 ], [ '../../etc/passwd', 0 ], [ "$id\n", 0 ], [ '1', 0 ];
};

subtest 'mail headers cannot be split' => sub {
    my $message = Stmill::CGI::compose_mail(to => "orders\@shop.example", from => "admin\@shop.example",
        reply_to => "a\@b.example\r\nBcc: victim\@evil.example", subject => "Order 1\nBcc: x\@evil.example",
        body => "line\r\n");
    my ($head) = split /\n\n/, $message, 2;
    unlike($head, qr/^Bcc:/mi, 'no injected header');
    unlike($head, qr/^Reply-To:/mi, 'an address with a line break is dropped');
    like($head, qr/^Subject: Order 1 Bcc: x\@evil\.example$/m, 'subject kept on one line');
    like(Stmill::CGI::compose_mail(to => 'o@x.example', from => 'a@x.example', subject => "Caf\xc3\xa9", body => ''),
        qr/^Subject: =\?UTF-8\?B\?/m, 'non-ASCII subject encoded');
};

subtest 'pages served by the script get the cart id' => sub {
    my $cfg = { use_cookies => 0, script_name => 'stmill.cgi', catalog_url => 'http://x.example/' };
    my $state = { cart_id => 'a' x 32 };
    my $page = '<A HREF="stmill.cgi?cart_id=&page=cat1.htm">x</A><FORM METHOD="post" ACTION="stmill.cgi">'
      . '<INPUT NAME="keywords"></FORM><form action="https://pay.example/">'
      . '<INPUT TYPE="hidden" NAME="page" VALUE="%%page%%"></form>';
    my $filled = Stmill::HTML::fill_page($cfg, $state, $page, 'cat2.htm');
    like($filled, qr/cart_id=a{32}&page=cat1\.htm/, 'links carry the id');
    like($filled, qr/ACTION="stmill\.cgi"><input type="hidden" name="cart_id"/, 'forms to the script carry the id');
    unlike($filled, qr/pay\.example\/"><input type="hidden" name="cart_id"/i, 'forms elsewhere do not');
    like($filled, qr/VALUE="cat2\.htm"/, 'page filled');
    my $cookie = Stmill::HTML::fill_page({ %$cfg, use_cookies => 1 }, $state, '<HTML><HEAD></HEAD></HTML>', 'items/item1.htm');
    like($cookie, qr{<HEAD><base href="http://x\.example/items/">}, 'with cookies a base keeps relative links working');
};

subtest 'ShiftText vectors shared with the program' => sub {
    my $file = source_dir() . '/tests/data/shifttext_vectors.txt';
    open(my $fh, '<', $file) or die "$file: $!";
    my $count = 0;
    while (my $line = <$fh>) {
        chomp $line;
        next if $line =~ /\A#/ || !length $line;
        my ($direction, $input, $expected) = split /\t/, $line, -1;
        my $result = Stmill::Order::ShiftText($direction eq 'scramble', pack('H*', $input));
        is(defined $result ? unpack('H*', $result) : 'error', $expected, "$direction $input");
        $count++;
    }
    ok($count >= 10, 'vectors read');
    my $text = join '', map { chr(32 + $_ % 90) } 0 .. 299;
    is(Stmill::Order::ShiftText(0, Stmill::Order::ShiftText(1, $text)), $text, 'long text round trip');
};

subtest 'billing entries are recognised and masked' => sub {
    my @cases = (
        [ 'Credit Card Number', '03_credit_card_number', '4111 1111 1111 1111', 1, 'ending in 1111' ],
        [ 'Expiration Date', '04_expiration_date', '12/29', 1, '(not kept: no billing certificate is set up)' ],
        [ 'CVV', '06_cvv', '123', 1, '(not kept)' ],
        [ 'Card Security Code', '07_security', '1234', 1, '(not kept)' ],
        [ 'Billing Reference', '08_ref', 'abc', 1, '(not kept: no billing certificate is set up)' ],
        [ 'Notes', '05_notes', '4111-1111-1111-1234', 1, 'ending in 1234' ],
        [ 'Street', '01_street', '12 Main St', 0, undef ],
    );
    for my $case (@cases) {
        my ($label, $code, $value, $billing, $masked) = @$case;
        is(Stmill::Order::is_billing_field($label, $code, $value) ? 1 : 0, $billing, "$label is billing: $billing");
        is(Stmill::Order::masked_billing_value($value, $label, $code), $masked, "$label masked") if $billing;
    }
};

subtest 'tax places match without regard to case, blanks, a trailing period or the full name' => sub {
    my @cases = (
        [ 'MI', [ 'MI', 'Michigan' ], 1 ], [ ' mi ', [ 'MI', 'Michigan' ], 1 ], [ 'MI.', [ 'MI' ], 1 ],
        [ 'Michigan', [ 'MI' ], 1 ], [ 'mi', [ 'Michigan' ], 1 ], [ 'michigan.', [ ' Michigan ' ], 1 ],
        [ 'M.I.', [ 'MI' ], 1 ], [ 'Ohio', [ 'MI', 'Michigan' ], 0 ], [ 'Minnesota', [ 'MI' ], 0 ],
        [ '', [ 'MI' ], 0 ], [ 'Mich', [ 'Mich' ], 1 ], [ 'Ontario', [ 'ON' ], 1 ],
    );
    for my $case (@cases) {
        my ($entry, $places, $expected) = @$case;
        is(Stmill::Order::tax_location_matches($entry, $places) ? 1 : 0, $expected,
            "'$entry' in (@$places): $expected");
    }
};

subtest 'the hand-off fingerprint is HMAC-MD5 over login^sequence^timestamp^amount^' => sub {
    # RFC 2202 test case 2.
    is(Stmill::Order::hmac_md5_hex('Jefe', 'what do ya want for nothing?'), '750c783e6ab0b503eaa86e310a5db738');
    is(Stmill::Order::handoff_fingerprint('key', 'login', 7, 100, '1.00'),
        Stmill::Order::hmac_md5_hex('key', 'login^7^100^1.00^'));
};

done_testing();
