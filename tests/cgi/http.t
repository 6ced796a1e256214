# HTTP-level smoke test: lighttpd with CGI on 127.0.0.1 and a free port,
# started by the test, serving the fixture store and running the order script.
use strict;
use warnings;
use FindBin;
use lib "$FindBin::Bin/lib";
use Test::More;
use HTTP::Tiny;
use IO::Socket::INET;
use StmillFixture;

my ($lighttpd) = grep { -x } '/usr/sbin/lighttpd', '/usr/bin/lighttpd';
plan skip_all => 'lighttpd is not installed (scripts/install-deps.sh installs it)' unless $lighttpd;

# Servers still running when the test ends early are stopped here.
my @Servers;
END { kill 'TERM', @Servers if @Servers }

sub free_port {
    my $socket = IO::Socket::INET->new(LocalAddr => '127.0.0.1', LocalPort => 0, Listen => 1, ReuseAddr => 1) or die;
    my $port = $socket->sockport;
    close $socket;
    return $port;
}

# Starts lighttpd over a new fixture store; returns (store, base url, pid).
sub start_store {
    my ($cookies) = @_;
    my $port = free_port();
    my $base = "http://127.0.0.1:$port/";
    my $store = StmillFixture->new(use_cookies => $cookies, catalog_url => $base, cgi_url => "${base}cgi-bin/");
    my $conf = "$store->{root}/lighttpd.conf";
    StmillFixture::write_file($conf, <<"CONF");
server.document-root = "$store->{store}"
server.bind = "127.0.0.1"
server.port = $port
server.errorlog = "$store->{root}/lighttpd-error.log"
server.modules = ("mod_access", "mod_cgi")
mimetype.assign = (".htm" => "text/html; charset=utf-8", ".gif" => "image/gif")
index-file.names = ("index.htm")
# lighttpd reads no .htaccess: the private directories are denied here.
\$HTTP["url"] =~ "^/(carts|admin)(/|\$)" { url.access-deny = ("") }
\$HTTP["url"] =~ "^/cgi-bin/" { cgi.assign = (".cgi" => "") }
CONF
    my $pid = fork;
    die "fork: $!" unless defined $pid;
    if (!$pid) {
        open(STDOUT, '>', "$store->{root}/lighttpd.out");
        open(STDERR, '>&', \*STDOUT);
        exec $lighttpd, '-D', '-f', $conf or exit 127;
    }
    push @Servers, $pid;
    for (1 .. 100) {
        last if IO::Socket::INET->new(PeerAddr => '127.0.0.1', PeerPort => $port);
        select(undef, undef, undef, 0.1);
    }
    return ($store, $base, $pid);
}

my $http = HTTP::Tiny->new(max_redirect => 0, timeout => 30);
my $script = 'cgi-bin/stmill.cgi';

sub post {
    my ($url, $cookie, @pairs) = @_;
    return $http->request('POST', $url, {
        headers => { 'content-type' => 'application/x-www-form-urlencoded', ($cookie ? (cookie => $cookie) : ()) },
        content => StmillFixture::form(@pairs),
    });
}

subtest 'cookies off: browse, add, check out, refusals' => sub {
    my ($store, $base, $pid) = start_store(0);
    my $r = $http->get("${base}index.htm");
    is($r->{status}, 200, 'static front page') or diag StmillFixture::read_file("$store->{root}/lighttpd.out");
    $r = $http->get("$base$script?cart_id=&page=items/item1.htm");
    is($r->{status}, 200, 'item page through the script');
    like($r->{content}, qr/NAME="cart_id" VALUE="[0-9a-f]{32}"/, 'with a cart id');
    $r = post("$base$script", undef, 'cart_id', '', 'page', 'items/item1.htm', 'option|1|1', 'Red|0.00', 'option|2|1',
        'Large|1.00', StmillFixture::item_field(1), '2', 'add_to_cart_button.x', '3', 'add_to_cart_button.y', '4');
    is($r->{status}, 200, 'added');
    like($r->{content}, qr/Color: Red, Size: Large.*\$5\.95.*<td>2<\/td><td>\$11\.90/s, 'the cart');
    my ($id) = $r->{content} =~ /name="cart_id" value="([0-9a-f]{32})"/;
    ok($id, 'cart id in the cart page');
    my ($token) = $r->{content} =~ /name="cart_token" value="([0-9a-f]{32})"/;
    ok($token, 'and the cart\'s token');
    $r = post("$base$script", undef, cart_id => $id, '01_name', 'Ann', '02_email', 'ann@buyer.example', '03_state', 'MI',
        'initial_order_form_button', 'Proceed With Order');
    is($r->{status}, 403, 'an order step without the token is refused');

    $r = post("$base$script", undef, cart_id => $id, cart_token => $token, '01_name', 'Ann', '02_email',
        'ann@buyer.example', '03_state', 'MI', 'initial_order_form_button', 'Proceed With Order');
    like($r->{content}, qr/NAME="03_credit_card_number"/, 'final order form');
    $r = post("$base$script", undef, cart_id => $id, cart_token => $token, '01_street', '1 Main St', '03_credit_card_number', '4111111111111111',
        '04_expiration_date', '12/29', 'final_order_form_button', 'Submit Order');
    is($r->{status}, 200, 'order placed');
    like($r->{content}, qr/Thank you for ordering.*Grand Total.*\$17\.61/s, 'thank-you page with the total');
    my ($mail) = $store->mails;
    like($mail // '', qr/Mug \(Cat No: M-1\).*Grand Total: \$17\.61/s, 'order mailed');

    is($http->get("$base$script?cart_id=&page=../../etc/passwd")->{status}, 400, 'path outside the store refused');
    is($http->get("$base$script?cart_id=nope&page=index.htm")->{status}, 400, 'forged cart id refused');
    (my $cheap = StmillFixture::item_field(2)) =~ s/\|12\z/|0.12/;
    is(post("$base$script", undef, cart_id => '', $cheap, '1', 'add_to_cart_button.x', '1')->{status}, 400,
        'tampered price refused');
    opendir(my $dh, "$store->{store}/admin") or die;
    my ($record) = grep { /\Aorder-/ } readdir $dh;
    closedir $dh;
    is($http->get("${base}admin/$record")->{status}, 403, 'order records are not served');
    is($http->get("${base}carts/.htaccess")->{status}, 403, 'nor anything of the carts');
    kill 'TERM', $pid;
    waitpid $pid, 0;
};

subtest 'cookies on: the cookie carries the cart' => sub {
    my ($store, $base, $pid) = start_store(1);
    my $r = post("$base$script", undef, StmillFixture::item_field(3), '1', 'add_to_cart_button.x', '1');
    is($r->{status}, 200, 'added') or diag $r->{content};
    my ($cookie) = ($r->{headers}{'set-cookie'} // '') =~ /(stmill_cart_id=[0-9a-f]{32})/;
    ok($cookie, 'cookie set');
    like($r->{content}, qr/Teapot &amp; Cosy/, 'names are escaped in the cart');
    $r = post("$base$script", $cookie, 'page', 'cat1.htm', 'modify_cart_button.x', '1');
    like($r->{content}, qr/Teapot &amp; Cosy.*\$24\.50/s, 'the same cart on the next request');
    $r = post("$base$script", $cookie, 'page', 'cat1.htm', 'continue_shopping_button', 'Continue Shopping');
    is($r->{status}, 302, 'continue shopping redirects');
    is($r->{headers}{location}, "${base}cat1.htm", 'to the static page');
    is($http->get($r->{headers}{location})->{status}, 200, 'which is there');
    kill 'TERM', $pid;
    waitpid $pid, 0;
};

done_testing();
