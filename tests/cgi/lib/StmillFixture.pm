# A small hand-made store for the order-script tests: pages in the exact
# form the generator writes them, a filled stmill.setup made from the
# template, the item list, and a stand-in for sendmail that keeps each mail.
package StmillFixture;

use strict;
use warnings;
use Cwd qw(abs_path);
use File::Basename qw(dirname);
use File::Copy qw(copy);
use File::Path qw(make_path);
use File::Temp qw(tempdir);
use Exporter 'import';

our @EXPORT_OK = qw(source_dir cgi_source_dir escape_perl_text load_libraries);

sub source_dir { return abs_path(dirname(__FILE__) . '/../../..') }
sub cgi_source_dir { return source_dir() . '/resources/cgi' }

# Loads the script libraries into the test process (pure logic tests).
sub load_libraries {
    for my $file (qw(stmill_cgilib.pl stmill_order_lib.pl stmill_html_lib.pl stmill_search.pl)) {
        require(cgi_source_dir() . "/$file");
    }
    return;
}

# The generator's escaping of texts for double-quoted Perl strings.
sub escape_perl_text {
    my ($text) = @_;
    for my $char ('\\', '@', '$', '"', '|', '(', ')', '[', '{', '^', '*', '+', '?') {
        my $q = quotemeta $char;
        $text =~ s/$q/\\$char/g;
    }
    return $text;
}

my $Ext = '.htm';
my $Crlf = "\r\n";

# Items of the fixture catalog: counter => [name, catalog number, category,
# weight, price, options [option, value, difference]...]
our %Items = (
    1 => [ 'Mug', 'M-1', 'Kitchen,Cups', '0.5', '4.95',
        [ [ 'Color', 'Blue', '2.5' ], [ 'Color', 'Red', '0' ], [ 'Size', 'Large', '1' ], [ 'Size', 'Small', '0' ] ] ],
    2 => [ 'Green Tea', 'T-2', 'Kitchen,Cups', '0.25', '12', [] ],
    3 => [ 'Teapot & Cosy', '', 'Kitchen', '2', '24.5', [] ],
);

sub new {
    my ($class, %opts) = @_;
    my $root = tempdir('stmill-cgi-XXXXXX', TMPDIR => 1, CLEANUP => 1);
    my $self = bless {
        root        => $root,
        store       => "$root/store",
        cgi         => "$root/store/cgi-bin",
        mail_dir    => "$root/mail",
        use_cookies => $opts{use_cookies} ? 1 : 0,
        script_name => $opts{script_name} || 'stmill.cgi',
        catalog_url => $opts{catalog_url} || 'http://shop.example/store/',
        cgi_url     => $opts{cgi_url} || 'http://shop.example/cgi-bin/',
        settings    => $opts{settings} || {},
    }, $class;
    make_path($self->{cgi}, "$self->{store}/items", $self->{mail_dir});
    $self->write_scripts;
    $self->write_item_list;
    $self->write_pages;
    $self->write_sendmail;
    $self->write_setup;
    return $self;
}

sub write_file {
    my ($path, $text, $mode) = @_;
    make_path(dirname($path));
    open(my $fh, '>:raw', $path) or die "cannot write $path: $!";
    print {$fh} $text;
    close $fh;
    chmod $mode, $path if defined $mode;
    return;
}

sub read_file {
    my ($path) = @_;
    open(my $fh, '<:raw', $path) or die "cannot read $path: $!";
    local $/;
    my $text = <$fh>;
    close $fh;
    return $text;
}

# The scripts as the preparation step leaves them on a UNIX server: the main
# script under its configured name with the Perl path filled in.
sub write_scripts {
    my ($self) = @_;
    for my $file (qw(stmill_cgilib.pl stmill_maillib.pl stmill_order_lib.pl stmill_search.pl stmill_html_lib.pl)) {
        copy(cgi_source_dir() . "/$file", "$self->{cgi}/$file") or die "copy $file: $!";
    }
    my $main = read_file(cgi_source_dir() . '/stmill.cgi');
    $main =~ s/<-- Perl Path -->/$^X/g;
    write_file("$self->{cgi}/$self->{script_name}", $main, 0755);
    return;
}

sub write_item_list {
    my ($self) = @_;
    my $text = "# counter\tname\tcatalog number\tcategory\tweight\tprice\t[option\tvalue\tdifference]...\n";
    for my $counter (sort keys %Items) {
        my ($name, $number, $category, $weight, $price, $options) = @{ $Items{$counter} };
        $text .= join("\t", $counter, $name, $number, $category, $weight, $price, map { @$_ } @$options) . "\n";
    }
    write_file("$self->{cgi}/stmill_items.txt", $text);
    return;
}

sub item_field {
    my ($counter) = @_;
    my ($name, $number, $category, $weight, $price) = @{ $Items{$counter} };
    return "item-$counter|$name|$number|$category|$weight|$price";
}

sub script_served { return !$_[0]{use_cookies} }

sub action_url {
    my ($self) = @_;
    return $self->{use_cookies} ? $self->{cgi_url} . $self->{script_name} : $self->{script_name};
}

sub link_to {
    my ($self, $page, $from_item_page) = @_;
    return "<A HREF=\"$self->{script_name}?cart_id=&page=$page\">" if $self->script_served;
    return '<A HREF="' . ($from_item_page ? '../' : '') . "$page\">";
}

sub nav_bar {
    my ($self, $variant) = @_;
    my $p = $self->{use_cookies} ? ($variant eq 'item' ? '../' : '') : $self->{catalog_url};
    my $bar = $Crlf . '<TABLE WIDTH="100%" BORDER="0" CELLSPACING="0" CELLPADDING="0"><TR><TD ALIGN="CENTER" VALIGN="MIDDLE">';
    $bar .= $Crlf . '<FORM METHOD="post" ACTION="' . $self->action_url . '">';
    $bar .= $Crlf . '<INPUT TYPE="hidden" NAME="cart_id" VALUE="%%cart_id%%">' unless $self->{use_cookies};
    $bar .= $Crlf . '<INPUT TYPE="hidden" NAME="page" VALUE="%%page%%">';
    $bar .= $Crlf . "<INPUT TYPE=\"image\" SRC=\"${p}images/viewcart.gif\" NAME=\"modify_cart_button\" VALUE=\"View Cart Contents\" BORDER=\"0\">";
    $bar .= $Crlf . "<INPUT TYPE=\"image\" SRC=\"${p}images/gostorefront.gif\" NAME=\"return_to_frontpage_button\" VALUE=\"Return To StoreFront\" BORDER=\"0\">"
      if $variant ne 'front';
    $bar .= $Crlf . "<INPUT TYPE=\"image\" SRC=\"${p}images/checkout.gif\" NAME=\"order_form_button\" VALUE=\"Check Out Now\" BORDER=\"0\"></form>"
      if $variant eq 'root';
    $bar .= $Crlf . ($variant eq 'item' ? '</TD></TR></TABLE>' : '</CENTER></TD></TR></TABLE>');
    return $bar;
}

sub add_to_cart_form {
    my ($self, $counter, $variant) = @_;
    my $form = $Crlf . $Crlf . '<FORM METHOD="post" ACTION="' . $self->action_url . '">';
    $form .= $Crlf . '<INPUT TYPE="hidden" NAME="cart_id" VALUE="%%cart_id%%">' unless $self->{use_cookies};
    $form .= $Crlf . '<INPUT TYPE="hidden" NAME="page" VALUE="%%page%%">';
    $form .= $Crlf . '<INPUT TYPE="hidden" NAME="' . item_field($counter) . '" VALUE="1" SIZE ="3" MAXLENGTH ="4">';
    $form .= $Crlf . '<INPUT TYPE="image" SRC="' . ($self->{use_cookies} ? ($variant eq 'ItemPage' ? '../' : '') : $self->{catalog_url});
    $form .= $variant eq 'ItemPage'
      ? 'images/addcartlg.gif" NAME="add_to_cart_button" BORDER="0">'
      : 'images/addcart.gif" NAME="add_to_cart_button" BORDER="0"></form>';
    return $form;
}

sub page {
    my ($self, $title, $body, $page) = @_;
    my $text = "<!DOCTYPE html>$Crlf<HTML><HEAD><meta charset=\"utf-8\"><TITLE>$title</TITLE></HEAD>$Crlf"
      . "<BODY BGCOLOR=\"#FFFFFF\">$Crlf$body$Crlf</BODY></HTML>$Crlf";
    $text =~ s/%%page%%/$page/g if $self->{use_cookies};
    return $text;
}

sub full_search_form {
    my ($self) = @_;
    return '<FORM METHOD="post" ACTION="' . $self->action_url . '"><Font Face="Arial, Helvetica" Size="2">Search:'
      . ' </FONT><INPUT TYPE="HIDDEN" NAME="search_request_button" value="Search">'
      . '<INPUT TYPE="text" NAME="keywords" SIZE="10" MAXLENGTH="40"> '
      . '<INPUT TYPE="submit" NAME="search_request_button" VALUE="Search"></FORM>';
}

sub compact_search_form {
    my ($self) = @_;
    return '<FORM METHOD="post" ACTION="' . $self->action_url . '">'
      . '<INPUT TYPE="HIDDEN" NAME="search_request_button" value="Search">'
      . '<INPUT TYPE="text" NAME="keywords" SIZE="10" MAXLENGTH="40"> '
      . '<INPUT TYPE="submit" NAME="search_request_button" VALUE="Search"></FORM>';
}

our @InitialFields = ([ '01_name', 'Name', 1 ], [ '02_email', 'Email', 1 ], [ '03_state', 'State', 1 ]);
our @FinalFields = (
    [ '01_street', 'Street', 1 ], [ '02_city', 'City', 0 ],
    [ '03_credit_card_number', 'Credit Card Number', 1 ], [ '04_expiration_date', 'Expiration Date', 1 ],
);

sub order_form_fields {
    my (@fields) = @_;
    my $html = '';
    for my $field (@fields) {
        my ($code, $label, $required) = @$field;
        $html .= "<BR><FONT FACE=\"Arial,Helvetica\" SIZE=\"2\">$label:</FONT>$Crlf";
        $html .= '<font face="Arial, Helvetica" Size="2" Color="#FF0000">*</FONT>' if $required;
        $html .= "<BR><INPUT TYPE=\"TEXT\" NAME=\"$code\" SIZE=\"25\" MAXLENGTH=\"45\">$Crlf";
    }
    return $html;
}

sub write_pages {
    my ($self) = @_;
    my $store = $self->{store};
    my $order_action = '<FORM ACTION="' . $self->{cgi_url} . $self->{script_name} . '" Method="POST" Target="_top">';
    write_file("$store/index$Ext", $self->page('Fixture Shop',
        $self->full_search_form . $Crlf . $self->link_to("cat1$Ext") . $Crlf . 'Kitchen</A>' . $self->nav_bar('front'),
        "index$Ext"));
    write_file("$store/cat1$Ext", $self->page('Fixture Shop: Kitchen',
        $self->link_to("subcat1$Ext") . $Crlf . 'Cups</A>' . $Crlf . $self->link_to("items/item3$Ext") . 'Teapot &amp; Cosy</A>'
          . $self->add_to_cart_form(3, 'GenItems') . $self->nav_bar('root'), "cat1$Ext"));
    write_file("$store/subcat1$Ext", $self->page('Fixture Shop: Cups',
        $self->link_to("items/item1$Ext") . 'Mug</A>' . $self->link_to("items/item2$Ext") . 'Green Tea</A>'
          . $self->add_to_cart_form(2, 'GenItems') . $self->nav_bar('root'), "subcat1$Ext"));
    for my $counter (sort keys %Items) {
        my ($name, undef, undef, undef, $price, $options) = @{ $Items{$counter} };
        my $body = "<font face=\"arial, helvetica\" SIZE=\"4\"><B>$name</B> \$$price";
        $body .= $counter == 1 ? "${Crlf}A sturdy stoneware mug for tea and coffee." : "${Crlf}Fine loose-leaf tea.";
        $body .= "<FORM METHOD=\"post\" ACTION=\"" . $self->action_url . "\">";
        my ($u, %seen) = (0);
        for my $option (@$options) {
            my ($option_name, $value, $difference) = @$option;
            if (!$seen{$option_name}++) {
                $body .= "$Crlf</SELECT><P>" if $u;
                $u++;
                $body .= "$Crlf$option_name:<BR>$Crlf<SELECT NAME=\"option|$u|$counter\">";
            }
            my $formatted = sprintf('%.2f', $difference);
            $body .= "$Crlf<OPTION VALUE=\"$value|$formatted\">$value" . ($difference != 0 ? " ($formatted)" : '') . '</OPTION>';
        }
        $body .= "$Crlf</SELECT><P>" if $u;
        $body .= $self->add_to_cart_form($counter, 'ItemPage') . '</TD></TR></TABLE></form>' . $self->nav_bar('item');
        my $html = $self->page("Fixture Shop: $name", $body, "items/item$counter$Ext");
        $html =~ s/&(?!amp;)/&amp;/ if $counter == 3;
        write_file("$store/items/item$counter$Ext", $html);
    }
    write_file("$store/initialorderform$Ext", $self->page('Fixture Shop: Order',
        $order_action . '<INPUT TYPE="hidden" NAME="cart_id" VALUE="%%cart_id%%">' . $Crlf
          . order_form_fields(@InitialFields)
          . '<INPUT TYPE="submit" NAME="initial_order_form_button" VALUE="Proceed With Order"></FORM>', 'initialorderform.htm'));
    write_file("$store/orderform$Ext", $self->page('Fixture Shop: Billing',
        $order_action . '<INPUT TYPE="hidden" NAME="cart_id" VALUE="%%cart_id%%">' . $Crlf
          . '%%order_summary%%' . order_form_fields(@FinalFields)
          . '<INPUT TYPE="submit" NAME="final_order_form_button" VALUE="Submit Order"></FORM>', 'orderform.htm'));
    return;
}

# The stand-in for sendmail: keeps its arguments and the message.
sub write_sendmail {
    my ($self) = @_;
    my $dir = $self->{mail_dir};
    write_file("$self->{root}/sendmail", <<"PERL", 0755);
#!$^X
use strict;
my \$n = 1;
\$n++ while -e "$dir/mail-\$n.txt";
open(my \$out, '>', "$dir/mail-\$n.txt") or die;
print {\$out} 'ARGS: ', join(' ', \@ARGV), "\\n";
local \$/;
print {\$out} scalar <STDIN>;
close \$out;
exit(\$ENV{STMILL_SENDMAIL_FAIL} ? 1 : 0);
PERL
    return;
}

sub mails {
    my ($self) = @_;
    opendir(my $dh, $self->{mail_dir}) or return ();
    my @files = sort { ($a =~ /(\d+)/)[0] <=> ($b =~ /(\d+)/)[0] } grep { /\Amail-\d+\.txt\z/ } readdir $dh;
    closedir $dh;
    return map { read_file("$self->{mail_dir}/$_") } @files;
}

# The placeholder values as the preparation step writes them, from readable
# settings (override any with new(settings => {...})).
sub placeholder_values {
    my ($self) = @_;
    my %s = (
        weight_shown => 1, tax => 1, tax_rate => '0.06', tax_locations => 'MI,Michigan,Mich',
        tax_field => '03_state', tax_after_shipping => 0, shipping => 1,
        shipping_logic => '"0-20|||5","20.01-100|||10%"', processor => 0, processor_version => '3',
        processor_optional => '<INPUT TYPE="hidden" NAME="x_Color_Background" VALUE="#FFFFFF">',
        secure => 0, money_symbol => '$', after => 0, keep_days => 10,
        store_name => 'Fixture Shop', thank_you => 'Thank you for ordering from our catalog.',
        %{ $self->{settings} },
    );
    my $list = sub { join ',', map { "\"$_->[0]\",\"$_->[1]\"" } @_ };
    my $required = sub { join ',', map { "\"$_->[0]\"" } grep { $_->[2] } @_ };
    my %value = (
        'Base Dir'                     => $self->{store},
        'Unix Server'                  => 'yes',
        'Order Script URL'             => $self->{script_name},
        'Order Form'                   => "orderform$Ext",
        'Initial Order Form'           => "initialorderform$Ext",
        'Front Page'                   => "index$Ext",
        'Admin Email'                  => 'admin\\@shop.example',
        'Order Email'                  => 'orders\\@shop.example',
        'Script Name'                  => $self->{script_name},
        'Money Symbol'                 => $s{money_symbol} =~ s/\$/\\\$/gr,
        'Search URL'                   => $self->{catalog_url} . 'items/',
        'Use Cookies'                  => $self->{use_cookies} ? 'yes' : 'no',
        'Money Symbol Placement'       => $s{after} ? 'back' : 'front',
        'Weight Column Header'         => $s{weight_shown} ? '"$stml_int_weight_text",' : '',
        'Weight Cart Item'             => $s{weight_shown} ? '$cart{"weight"},' : '',
        'Item Text'                    => 'Item',
        'Weight Text'                  => 'Weight',
        'Options Text'                 => 'Options',
        'Unit Price Text'              => 'Unit Price',
        'Quantity Text'                => 'Quantity',
        'SubTotal Text'                => 'Subtotal',
        'New Quantity Text'            => 'New Quantity',
        'Delete Items Header Text'     => 'Delete Items',
        'Change Quantity Text'         => 'Change Quantity',
        'Delete Items Text'            => 'Delete Items',
        'Continue Shopping Text'       => 'Continue Shopping',
        'Return To FrontPage Text'     => 'Return To FrontPage',
        'Purchase Now Text'            => 'Purchase Now',
        'Submit Quantity Change Text'  => 'Submit Quantity Change',
        'Submit Deletion Text'         => 'Submit Deletion',
        'Total Text'                   => 'Total',
        'Shipping Text'                => 'Shipping',
        'Sales Tax Text'               => 'Sales Tax',
        'Grand Total Text'             => 'Grand Total',
        'Proceed With Order Text'      => 'Proceed With Order',
        'Submit Order Text'            => 'Submit Order',
        'Initial Order Form Fields'    => $list->(@InitialFields),
        'Initial Order Form Required'  => $required->(@InitialFields),
        'Order Form Fields'            => $list->(@FinalFields),
        'Order Form Required'          => $required->(@FinalFields),
        'Enable Sales Tax'             => $s{tax} ? '1' : '0',
        'Sales Tax Percentage'         => $s{tax} ? $s{tax_rate} : '',
        'Sales Tax Locations'          => $s{tax} ? '"' . join('","', split /,/, $s{tax_locations}) . '"' : '',
        'Sales Tax Field'              => $s{tax} ? $s{tax_field} : '',
        'Tax After Shipping'           => $s{tax} && $s{tax_after_shipping} ? 'yes' : 'no',
        'Enable Shipping'              => $s{shipping} ? '1' : '0',
        'Shipping Logic'               => $s{shipping} ? $s{shipping_logic} : '',
        'Post Order Form Statement'    => escape_perl_text($s{thank_you}),
        'Current Century'              => '21',
        'Use Payment Processor'        => $s{processor} ? 'yes' : 'no',
        'Processor URL'                => $s{processor} ? 'https://pay.example/gateway' : '',
        'Processor Login'              => $s{processor} ? 'testing' : '',
        'Processor Version'            => $s{processor} ? $s{processor_version} : '',
        'Processor Optional'           => $s{processor} ? escape_perl_text($s{processor_optional}) : '',
        'Use Trivex Secure Server'     => $s{secure} ? 'yes' : 'no',
        'Trivex Secure Redirect'       => 'http://shop.example/thanks.htm',
        'Interrupt Comp'               => '1.50',
        'Trivex Encrypt'               => 'yes',
        'Trivex Accept Credit Card'    => 'yes',
        'Trivex Accept Checks'         => 'no',
        'Catalog URL'                  => $self->{catalog_url},
        'Catalog Name'                 => escape_perl_text($s{store_name}),
        'Keep Carts Days'              => $self->{use_cookies} ? $s{keep_days} : '1',
        'Search Form HTML'             => '<P><BlockQuote>' . escape_perl_text($self->compact_search_form) . '</BlockQuote>',
        'Mailer Path'                  => "$self->{root}/sendmail",
        'Billing Certificate'          => $s{certificate} // '',
        'Records Dir'                  => $s{records_dir} // '',
        'Processor Transaction Key'    => $s{processor} ? ($s{transaction_key} // '') : '',
    );
    return (\%value, \%s);
}

sub write_setup {
    my ($self) = @_;
    my ($values, $s) = $self->placeholder_values;
    my $text = read_file(cgi_source_dir() . '/stmill.setup');
    for my $name (keys %$values) {
        my $tag = "<-- $name -->";
        $text =~ s/\Q$tag\E/$values->{$name}/g;
    }
    die "unfilled placeholder in setup: $1\n" if $text =~ /(<-- [^>]* -->)/;
    for my $extra (sort keys %{ $s->{extra} || {} }) {
        $text =~ s/^our \$$extra = q\|.*?\|;/our \$$extra = q|$s->{extra}{$extra}|;/m or die "no $extra\n";
    }
    write_file("$self->{cgi}/stmill.setup", $text);
    return;
}

# Runs the main script as a CGI process. Returns { status, headers => {lower
# name => [values]}, body, stderr }.
sub run_cgi {
    my ($self, %req) = @_;
    my $method = $req{method} || (defined $req{body} ? 'POST' : 'GET');
    my $body = defined $req{body} ? $req{body} : '';
    # As a browser posting the script's own forms: the token the script last
    # handed out for the request's cart goes along (no_token => 1: it does not).
    my ($request_cart) = (defined $req{cookie} && $req{cookie} =~ /stmill_cart_id=([0-9a-f]{32})/) ? ($1)
      : ($body =~ /(?:\A|&)cart_id=([0-9a-f]{32})/);
    if (!$req{no_token} && $method eq 'POST' && defined $request_cart && $self->{tokens}{$request_cart}
        && $body !~ /(?:\A|&)cart_token=/)
    {
        $body .= (length $body ? '&' : '') . "cart_token=$self->{tokens}{$request_cart}";
    }
    my $in = "$self->{root}/request.txt";
    my $err = "$self->{root}/stderr.txt";
    write_file($in, $body);
    my %env = (
        PATH              => $ENV{PATH} || '/usr/bin:/bin',
        GATEWAY_INTERFACE => 'CGI/1.1',
        REQUEST_METHOD    => $method,
        QUERY_STRING      => defined $req{query} ? $req{query} : '',
        SCRIPT_NAME       => "/cgi-bin/$self->{script_name}",
        SERVER_NAME       => 'shop.example',
        SERVER_PORT       => '80',
        REMOTE_ADDR       => '127.0.0.1',
        %{ $req{env} || {} },
    );
    if ($method eq 'POST') {
        $env{CONTENT_LENGTH} = length $body;
        $env{CONTENT_TYPE} = 'application/x-www-form-urlencoded';
    }
    $env{HTTP_COOKIE} = $req{cookie} if defined $req{cookie};
    my $pid = open(my $out, '-|');
    die "fork: $!" unless defined $pid;
    if (!$pid) {
        %ENV = %env;
        open(STDIN, '<', $in) or die;
        open(STDERR, '>', $err) or die;
        chdir '/';
        exec "$self->{cgi}/$self->{script_name}" or die "exec: $!";
    }
    binmode $out;
    my $output = do { local $/; <$out> };
    close $out;
    my ($head, $content) = split /\r\n\r\n/, $output, 2;
    my %headers;
    for my $line (split /\r\n/, $head) {
        my ($name, $value) = split /:\s*/, $line, 2;
        push @{ $headers{ lc $name } }, $value;
    }
    if (defined $content && $content =~ /name="cart_token" value="([0-9a-f]{32})"/) {
        my $token = $1;
        my $id = cart_id_of({ headers => \%headers, body => $content });
        $id = $request_cart unless defined $id;
        $self->{tokens}{$id} = $token if defined $id;
    }
    my $status = $headers{status} ? $headers{status}[0] : '200 OK';
    return { status => $status, code => (split / /, $status)[0], headers => \%headers,
        body => $content, stderr => read_file($err) };
}

# Form body from pairs.
sub form {
    my (@pairs) = @_;
    my @parts;
    while (@pairs) {
        my ($name, $value) = splice(@pairs, 0, 2);
        push @parts, join '=', map {
            my $t = $_;
            $t =~ s/([^A-Za-z0-9\-_.~ ])/sprintf('%%%02X', ord $1)/ge;
            $t =~ tr/ /+/;
            $t
        } $name, $value;
    }
    return join '&', @parts;
}

# The cart id a response hands back (cookie, or the filled-in hidden field).
sub cart_id_of {
    my ($response) = @_;
    for my $cookie (@{ $response->{headers}{'set-cookie'} || [] }) {
        return $1 if $cookie =~ /stmill_cart_id=([0-9a-f]{32})/;
    }
    return $1 if $response->{body} =~ /name="cart_id" value="([0-9a-f]{32})"/i;
    return undef;
}

1;
