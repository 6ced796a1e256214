# The setup template: it carries every placeholder the preparation step fills,
# and a filled setup reads back the values exactly, awkward characters included.
use strict;
use warnings;
use FindBin;
use lib "$FindBin::Bin/lib";
use Test::More;
use File::Temp qw(tempdir);
use StmillFixture qw(cgi_source_dir escape_perl_text);

my @Placeholders = (
    'Base Dir', 'Unix Server', 'Order Script URL', 'Order Form', 'Initial Order Form', 'Front Page', 'Admin Email',
    'Order Email', 'Script Name', 'Money Symbol', 'Search URL', 'Use Cookies', 'Money Symbol Placement',
    'Weight Column Header', 'Weight Cart Item', 'Item Text', 'Weight Text', 'Options Text', 'Unit Price Text',
    'Quantity Text', 'SubTotal Text', 'New Quantity Text', 'Delete Items Header Text', 'Change Quantity Text',
    'Delete Items Text', 'Continue Shopping Text', 'Return To FrontPage Text', 'Purchase Now Text',
    'Submit Quantity Change Text', 'Submit Deletion Text', 'Total Text', 'Shipping Text', 'Sales Tax Text',
    'Grand Total Text', 'Proceed With Order Text', 'Submit Order Text', 'Initial Order Form Fields',
    'Initial Order Form Required', 'Order Form Fields', 'Order Form Required', 'Enable Sales Tax',
    'Sales Tax Percentage', 'Sales Tax Locations', 'Sales Tax Field', 'Tax After Shipping', 'Enable Shipping',
    'Shipping Logic', 'Post Order Form Statement', 'Current Century', 'Use Payment Processor', 'Processor URL',
    'Processor Login', 'Processor Version', 'Processor Optional', 'Use Trivex Secure Server',
    'Trivex Secure Redirect', 'Interrupt Comp', 'Trivex Encrypt', 'Trivex Accept Credit Card',
    'Trivex Accept Checks', 'Catalog URL', 'Catalog Name', 'Keep Carts Days', 'Search Form HTML', 'Mailer Path',
    'Billing Certificate', 'Records Dir', 'Processor Transaction Key',
);

my $template = StmillFixture::read_file(cgi_source_dir() . '/stmill.setup');
my $main = StmillFixture::read_file(cgi_source_dir() . '/stmill.cgi');

subtest 'every placeholder is in the template' => sub {
    for my $name (@Placeholders) {
        ok(index($template, "<-- $name -->") >= 0, $name);
    }
    my %known = map { $_ => 1 } @Placeholders;
    my @unknown = grep { !$known{$_} } $template =~ /<-- (.*?) -->/g;
    is_deeply(\@unknown, [], 'and no other');
    like($main, qr/\A#!<-- Perl Path -->\n/, 'the main script starts with the Perl path');
    like($main, qr/^#<-- Win CHDIR -->$/m, 'and has the working-directory line for Windows servers');
};

# Fills the template the way the preparation step does and reads it back in
# a separate Perl process.
sub filled_values {
    my (%values) = @_;
    my $text = $template;
    for my $name (@Placeholders) {
        my $value = exists $values{$name} ? $values{$name} : '';
        $text =~ s/\Q<-- $name -->\E/$value/g;
    }
    my $dir = tempdir(CLEANUP => 1);
    StmillFixture::write_file("$dir/stmill.setup", $text);
    my $program = <<'PERL';
use strict; use warnings; no warnings 'once';
require $ARGV[0];
no strict 'refs';
my @scalars = qw(stml_base_dir stml_catalog_name stml_admin_email stml_money_symbol stml_int_total_text
  stml_order_form_fields stml_sales_tax_locations stml_post_order_statement stml_processor_optional
  stml_search_form_html stml_processor_login stml_sales_tax_percentage);
print join("\x1e", (map { "$_=" . ${"main::$_"} } @scalars),
    'headers=' . join('|', @main::stml_cart_headers),
    'row=' . join('|', main::stml_cart_row(name => 'N', options => 'O', weight => 'W', price => 'P', quantity => 'Q', subtotal => 'S')),
    'shipping=' . join(',', @main::stml_shipping_logic));
PERL
    open(my $perl, '-|', $^X, '-e', $program, "$dir/stmill.setup") or die;
    my $output = do { local $/; <$perl> };
    close $perl;
    return undef if $?;
    return { map { split /=/, $_, 2 } split /\x1e/, $output };
}

subtest 'awkward values survive the setup file' => sub {
    my $awkward = q{Tom's "Best" @home $5 (50% off) [new] {x} ^*+? | back\slash};
    my $values = filled_values(
        'Base Dir'                  => 'C:\\\\inetpub\\\\shop',
        'Catalog Name'              => escape_perl_text($awkward),
        'Admin Email'               => 'admin\\@shop.example',
        'Money Symbol'              => '\\$',
        'Total Text'                => escape_perl_text('Total @ $'),
        'Order Form Fields'         => '"01_e@mail","E@mail $x","02_name","Name"',
        'Sales Tax Locations'       => '"M@I","$Ohio"',
        'Post Order Form Statement' => escape_perl_text('Thanks!<BR>Your order $ @ is in.'),
        'Processor Optional'        => escape_perl_text('<INPUT TYPE="hidden" NAME="x_Logo_URL" VALUE="http://a/@b">'),
        'Search Form HTML'          => '<P><BlockQuote>' . escape_perl_text('<FORM ACTION="stmill.cgi"></FORM>') . '</BlockQuote>',
        'Processor Login'           => q{it's$me@x},
        'Sales Tax Percentage'      => '0.0825',
        'Weight Column Header'      => '"$stml_int_weight_text",',
        'Weight Cart Item'          => '$cart{"weight"},',
        'Weight Text'               => 'Gewicht',
        'Item Text'                 => 'Item',
        'Shipping Logic'            => '"0-20|||5","||0-10.5|2%"',
    );
    ok($values, 'the filled setup compiles') or return;
    is($values->{stml_base_dir}, 'C:\\inetpub\\shop', 'Windows path with doubled backslashes');
    is($values->{stml_catalog_name}, $awkward, 'escaped text');
    is($values->{stml_admin_email}, 'admin@shop.example', 'e-mail address');
    is($values->{stml_money_symbol}, '$', 'currency symbol');
    is($values->{stml_int_total_text}, 'Total @ $', 'caption');
    is($values->{stml_order_form_fields}, '"01_e@mail","E@mail $x","02_name","Name"', 'field list kept as text');
    is($values->{stml_sales_tax_locations}, '"M@I","$Ohio"', 'tax locations kept as text');
    is($values->{stml_post_order_statement}, 'Thanks!<BR>Your order $ @ is in.', 'post-order statement');
    like($values->{stml_processor_optional}, qr/VALUE="http:\/\/a\/\@b">\z/, 'optional processor fields');
    is($values->{stml_search_form_html}, '<P><BlockQuote><FORM ACTION="stmill.cgi"></FORM></BlockQuote>', 'search form');
    is($values->{stml_processor_login}, q{it's$me@x}, 'unescaped values are not interpolated');
    is($values->{headers}, 'Item||Gewicht|||', 'weight column header in its place');
    is($values->{row}, 'N|O|W|P|Q|S', 'weight cell in its place');
    is($values->{shipping}, '0-20|||5,||0-10.5|2%', 'shipping bands');
    my $plain = filled_values('Item Text' => 'Item', 'Shipping Logic' => '');
    is($plain->{headers}, 'Item||||', 'without weights no weight column');
    is($plain->{row}, 'N|O|P|Q|S', 'and no weight cell');
    is($plain->{shipping}, '', 'no shipping bands');
};

done_testing();
