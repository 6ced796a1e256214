# Checking out through the order forms, the order mail and record, billing
# protection and the payment hand-off, with the main script run as a CGI.
use strict;
use warnings;
use FindBin;
use lib "$FindBin::Bin/lib";
use Test::More;
use StmillFixture;

my $MugField = StmillFixture::item_field(1);
my $TeaField = StmillFixture::item_field(2);
my $Card = '4111 1111 1111 1111';

# A shopper session over one fixture store.
sub session {
    my ($store) = @_;
    my $cookies = $store->{use_cookies};
    my $session = { store => $store, id => undef };
    $session->{post} = sub {
        my (@pairs) = @_;
        my $r = $store->run_cgi(body => StmillFixture::form(($cookies ? () : (cart_id => $session->{id} // '')), @pairs),
            ($cookies && $session->{id} ? (cookie => "stmill_cart_id=$session->{id}") : ()));
        my $id = StmillFixture::cart_id_of($r);
        $session->{id} = $id if $id;
        return $r;
    };
    return $session;
}

# Mug in blue and large (8.45) and two green teas (24.00): 32.45 in all.
sub fill_cart {
    my ($session) = @_;
    $session->{post}->('option|1|1', 'Blue|2.50', 'option|2|1', 'Large|1.00', $MugField, '1', 'add_to_cart_button.x', '1');
    $session->{post}->($TeaField, '2', 'add_to_cart_button.x', '1');
    return;
}

my @Initial = ('01_name', 'Ann Smith', '02_email', 'ann@buyer.example', '03_state', 'mich');
my @Final = ('01_street', '1 Main St', '02_city', 'Lansing', '03_credit_card_number', $Card, '04_expiration_date', '12/29');

sub admin_files {
    my ($store) = @_;
    opendir(my $dh, "$store->{store}/admin") or return ();
    my @files = grep { /\Aorder-/ } readdir $dh;
    closedir $dh;
    return map { StmillFixture::read_file("$store->{store}/admin/$_") } @files;
}

for my $cookies (0, 1) {
    my $mode = $cookies ? 'cookies on' : 'cookies off';
    subtest "$mode: initial and final order form, mail and thank-you page" => sub {
        my $store = StmillFixture->new(use_cookies => $cookies);
        my $s = session($store);
        fill_cart($s);
        my $r = $s->{post}->('page', 'cat1.htm', 'order_form_button.x', '3');
        like($r->{body}, qr/NAME="01_name"/, 'the initial order form');
        like($r->{body}, qr/NAME="cart_id" VALUE="$s->{id}"/, 'carrying the cart id');
        like($r->{body}, qr/\$32\.45/, 'with the order summary');
        unlike($r->{body}, qr/Grand Total/, 'no grand total while the tax is not known');

        $r = $s->{post}->(@Initial[0 .. 1], '02_email', ' ', '03_state', 'MI', 'initial_order_form_button', 'Proceed');
        like($r->{body}, qr/<li>Email<\/li>/, 'a required field left empty is named');
        unlike($r->{body}, qr/<li>Name<\/li>/, 'the filled ones are not');

        $r = $s->{post}->(@Initial, 'initial_order_form_button', 'Proceed With Order');
        like($r->{body}, qr/NAME="03_credit_card_number"/, 'then the final order form');
        like($r->{body}, qr/<b>Total<\/b>.*\$32\.45.*Grand Total.*\$37\.65/s, 'summary at its placeholder, now with tax');

        $r = $s->{post}->(@Final[0 .. 5], 'final_order_form_button', 'Submit Order');
        like($r->{body}, qr/<li>Expiration Date<\/li>/, 'final required fields are checked');

        $r = $s->{post}->(@Final, 'final_order_form_button', 'Submit Order');
        is($r->{code}, 200, 'order accepted') or diag $r->{body} . $r->{stderr};
        like($r->{body}, qr/Thank you for ordering from our catalog\./, 'post-order statement');
        # Shipping 10% of 32.45 = 3.245 -> 3.25; tax 6% of 32.45 = 1.947 -> 1.95 (before shipping).
        like($r->{body}, qr/Shipping.*\$3\.25.*Sales Tax.*\$1\.95.*Grand Total.*\$37\.65/s, 'totals on the page');
        my $cart = StmillFixture::read_file("$store->{store}/carts/$s->{id}.cart");
        like($cart, qr/^ordered\t\d{14}-\d{4}$/m, 'the cart is marked as ordered');
        unlike($cart, qr/4111|12\/29/, 'and holds no card data');
        my $again = $s->{post}->(@Final, 'final_order_form_button', 'Submit Order');
        like($again->{body}, qr/Thank you for ordering from our catalog\./, 'a repeat gets the confirmation page');

        my @mails = $store->mails;
        is(scalar @mails, 1, 'one mail');
        my $mail = $mails[0];
        like($mail, qr/\AARGS: -oi -- orders\@shop\.example\n/, 'to the order address, recipient on the command line');
        like($mail, qr/^From: admin\@shop\.example$/m, 'from the admin address');
        like($mail, qr/^Reply-To: ann\@buyer\.example$/m, 'replies go to the shopper');
        like($mail, qr/^Subject: Order \d{14}-\d{4} from Fixture Shop$/m, 'subject');
        like($mail, qr/Name: Ann Smith\nEmail: ann\@buyer\.example\nState: mich\nStreet: 1 Main St\nCity: Lansing\n/,
            'customer information');
        like($mail, qr/Mug \(Cat No: M-1\)\n    Color: Blue\n    Size: Large\n    1 x \$8\.45 = \$8\.45\n/, 'first item');
        like($mail, qr/Green Tea \(Cat No: T-2\)\n    2 x \$12\.00 = \$24\.00\n/, 'second item');
        like($mail, qr/Total: \$32\.45\nShipping: \$3\.25\nSales Tax: \$1\.95\nGrand Total: \$37\.65\n/, 'totals');
        unlike($mail, qr/4111 1111 1111 1111|12\/29/, 'no card data in the clear');
        like($mail, qr/Credit Card Number: ending in 1111/, 'only the last four digits');
        my @records = admin_files($store);
        is(scalar @records, 1, 'one order record');
        like($records[0], qr/Credit Card Number: ending in 1111\nExpiration Date: \(not kept/,
            'without a certificate the record is masked too');
        unlike($records[0], qr/\Q$Card\E|12\/29/, 'no card data in the record');
        like($mail, qr/kept on the server as order-\d{14}-\d{4}-[0-9a-f]{32}\.txt/, 'and the mail says where');
    };
}

subtest 'tax after shipping, outside the tax locations, symbol after the amount' => sub {
    my @cases = (
        [ { tax_after_shipping => 1 }, 'MICHIGAN', qr/Sales Tax: \$2\.14\nGrand Total: \$37\.84/ ],
        [ {}, 'Ohio', qr/Sales Tax: \$0\.00\nGrand Total: \$35\.70/ ],
        [ { after => 1, money_symbol => 'EUR' }, 'MI', qr/Total: 32\.45 EUR\nShipping: 3\.25 EUR/ ],
        [ { tax => 0, shipping => 0 }, 'MI', qr/Total: \$32\.45\nGrand Total: \$32\.45/ ],
    );
    for my $case (@cases) {
        my ($settings, $state, $expected) = @$case;
        my $store = StmillFixture->new(settings => $settings);
        my $s = session($store);
        fill_cart($s);
        $s->{post}->(@Initial[0 .. 3], '03_state', $state, 'initial_order_form_button', 'x');
        $s->{post}->(@Final, 'final_order_form_button', 'x');
        my ($mail) = $store->mails;
        like($mail // '', $expected, join(', ', map { "$_=$settings->{$_}" } sort keys %$settings) . " state $state");
    }
};

subtest 'header injection through the e-mail field' => sub {
    my $store = StmillFixture->new;
    my $s = session($store);
    fill_cart($s);
    $s->{post}->('01_name', "Eve\r\nBcc: victim\@evil.example", '02_email', "eve\@x.example\r\nBcc: victim\@evil.example",
        '03_state', 'MI', 'initial_order_form_button', 'x');
    my $r = $s->{post}->(@Final, 'final_order_form_button', 'x');
    is($r->{code}, 200, 'order still taken');
    my ($mail) = $store->mails;
    my ($head) = split /\n\n/, $mail, 2;
    unlike($head, qr/^(Bcc|Cc):/mi, 'no header added');
    unlike($head, qr/^Reply-To:/mi, 'the broken address is not used');
    like($mail, qr/\AARGS: -oi -- orders\@shop\.example\n/, 'recipients unchanged');
};

subtest 'billing encrypted to the merchant certificate' => sub {
    my $store = StmillFixture->new;
    my ($key, $cert) = ("$store->{root}/merchant.key", "$store->{root}/merchant.pem");
    system("openssl req -x509 -newkey rsa:2048 -nodes -keyout '$key' -out '$cert' -subj '/CN=Fixture Shop' -days 2 2>/dev/null")
      == 0 or die 'openssl req failed';
    $store->{settings}{extra} = { stml_billing_certificate => $cert };
    $store->write_setup;
    my $s = session($store);
    fill_cart($s);
    $s->{post}->(@Initial, 'initial_order_form_button', 'x');
    my $r = $s->{post}->(@Final, 'final_order_form_button', 'x');
    is($r->{code}, 200, 'order accepted') or diag $r->{stderr};
    my ($mail) = $store->mails;
    unlike($mail, qr/4111|12\/29/, 'no card data in the mail');
    my ($pem) = $mail =~ /(-----BEGIN CMS-----.*?-----END CMS-----\n)/s;
    ok($pem, 'an encrypted block');
    StmillFixture::write_file("$store->{root}/billing.pem", $pem);
    open(my $decrypt, '-|', 'openssl', 'cms', '-decrypt', '-inform', 'PEM', '-in', "$store->{root}/billing.pem",
        '-inkey', $key, '-recip', $cert) or die;
    my $plain = do { local $/; <$decrypt> };
    close $decrypt;
    like($plain, qr/Credit Card Number: \Q$Card\E\nExpiration Date: 12\/29/, 'the private key opens it');
    my ($record) = admin_files($store);
    unlike($record, qr/4111/, 'the order record holds no card data in the clear either');
    like($mail, qr/Street: 1 Main St/, 'customer information stays readable');
};

subtest 'payment processor hand-off' => sub {
    for my $version ('3', '2.5') {
        my $store = StmillFixture->new(settings => { processor => 1, processor_version => $version });
        my $s = session($store);
        fill_cart($s);
        my $r = $s->{post}->(@Initial, 'initial_order_form_button', 'x');
        like($r->{body}, qr/<form method="post" action="https:\/\/pay\.example\/gateway">/, "v$version: form to the processor");
        my %hidden = $r->{body} =~ /<input type="hidden" name="([^"]+)" value="([^"]*)">/g;
        is($hidden{x_Login}, 'testing', 'login');
        is($hidden{x_Amount}, '37.65', 'amount is the grand total');
        like($hidden{x_Invoice_Num}, qr/\A\d{14}-\d{4}\z/, 'invoice number');
        is($hidden{x_Cust_ID}, 'ann@buyer.example', 'customer id');
        is($hidden{x_Show_Form}, 'PAYMENT_FORM', 'show form');
        if ($version eq '3') {
            is($hidden{x_Version}, '3.0', 'version 3 announced');
            like($r->{body}, qr/NAME="x_Color_Background" VALUE="#FFFFFF"/, 'optional fields passed on');
        } else {
            ok(!exists $hidden{x_Version} && $r->{body} !~ /x_Color_Background/, 'version 2.5: no version, no optional fields');
        }
        my ($mail) = $store->mails;
        like($mail // '', qr/Grand Total: \$37\.65\n\nPayment: NOT YET PAID.*\nAmount expected: 37\.65 /s, 'order mailed');
        like($mail // '', qr/^Subject: .*\(awaiting payment\)$/m, 'not reported as paid');
        like(StmillFixture::read_file("$store->{store}/carts/$s->{id}.cart"), qr/^ordered\t/m, 'cart marked as ordered');
    }
};

subtest 'secure order service hand-off' => sub {
    my $store = StmillFixture->new(settings => { secure => 1,
        extra => { stml_secure_service_url => 'https://secure.example/order' } });
    my $s = session($store);
    fill_cart($s);
    my $r = $s->{post}->(@Initial, 'initial_order_form_button', 'x');
    like($r->{body}, qr/<form method="post" action="https:\/\/secure\.example\/order">/, 'form to the service');
    my %hidden = $r->{body} =~ /<input type="hidden" name="([^"]+)" value="([^"]*)">/g;
    is_deeply([ @hidden{qw(amount redirect encrypt accept_credit_cards accept_checks version store_name)} ],
        [ '37.65', 'http://shop.example/thanks.htm', 'yes', 'yes', 'no', '1.50', 'Fixture Shop' ], 'order values passed on');
    my ($mail) = $store->mails;
    like($mail // '', qr/sent to the secure order service/, 'order mailed');
};

subtest 'an order that can be neither mailed nor recorded keeps the cart' => sub {
    my $store = StmillFixture->new;
    my $s = session($store);
    fill_cart($s);
    $s->{post}->(@Initial, 'initial_order_form_button', 'x');
    # The admin directory replaced by a plain file: no record can be written.
    system('rm', '-rf', "$store->{store}/admin") == 0 or die;
    StmillFixture::write_file("$store->{store}/admin", '');
    my $r = $store->run_cgi(body => StmillFixture::form(cart_id => $s->{id}, @Final, 'final_order_form_button', 'x'),
        env => { STMILL_SENDMAIL_FAIL => 1 });
    is($r->{code}, 500, 'reported as a failure');
    like($r->{body}, qr/could not be completed/, 'with a message');
    ok(-e "$store->{store}/carts/$s->{id}.cart", 'the cart is kept');
    like($r->{stderr}, qr/could not be sent/, 'the mail failure is logged');
};

done_testing();
