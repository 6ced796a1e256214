# Storemill order scripts: the pages the scripts write themselves (cart,
# messages, order summaries, search results, payment hand-off) and the filling
# of the store's own pages when the script serves them.
#
# Shopper input is always HTML-escaped here; the merchant's configured texts
# (captions, statements) are the merchant's own HTML and are written as they are.
# The generator installs this library under a fixed file name, not a module path.
package Stmill::HTML;    ## no critic (Modules::RequireFilenameMatchesPackage)

use strict;
use warnings;

sub esc {
    my ($text) = @_;
    return Stmill::CGI::html_escape($text);
}

sub money {
    my ($cfg, $cents) = @_;
    return esc(Stmill::Order::format_money($cents, $cfg->{money_symbol}, $cfg->{money_symbol_placement}));
}

sub hidden {
    my ($name, $value) = @_;
    return '<input type="hidden" name="' . esc($name) . '" value="' . esc($value) . '">';
}

# The page the generator made from the store's own template for the pages
# written here: the store's header, navigation and stylesheet around
# "%%script_content%%", with "%%script_title%%" and "%%script_heading%%".
sub page_frame_name { return 'stmill_page.html' }

# What the script's own parts need on top of the store's stylesheet.
my $OWN_STYLE = <<'CSS';
<style>
.sm-script table.cart { border-collapse: collapse; width: 100%; }
.sm-script table.cart th, .sm-script table.cart td { border: 1px solid #b8c0c8; padding: 0.4em 0.5em; text-align: left; vertical-align: top; }
.sm-script table.cart td.number, .sm-script table.cart th.number { text-align: right; }
.sm-script .buttons { margin: 1em 0; display: flex; flex-wrap: wrap; gap: 0.5em; align-items: center; }
.sm-script .buttons input { padding: 0.5em 1em; font-size: 15px; }
.sm-script .notice { border: 1px solid #b00000; color: #900000; padding: 0.5em; }
.sm-script input[type=text] { font-size: 15px; }
.sm-script ul.results { list-style: none; padding: 0; }
.sm-script ul.results li { display: flex; gap: 0.8em; align-items: center; padding: 0.5em 0; border-bottom: 1px solid #d5dce2; }
.sm-script ul.results img { max-width: 80px; height: auto; }
.sm-script ul.results .price { margin-left: auto; font-weight: bold; white-space: nowrap; }
.sm-script .cart-box { max-width: 100%; overflow-x: auto; }
@media (max-width: 600px) {
  .sm-script table.cart { display: table; font-size: 14px; }
  .sm-script table.cart tbody { display: table-row-group; }
  .sm-script table.cart tr { display: table-row; }
  .sm-script table.cart th, .sm-script table.cart td { display: table-cell; width: auto; border: 1px solid #b8c0c8; }
  .sm-script table.cart th, .sm-script table.cart td { padding: 0.3em; }
  .sm-script ul.results .price { margin-left: 0; }
  .sm-script ul.results li { flex-wrap: wrap; }
}
</style>
CSS

sub read_frame {
    my ($cfg) = @_;
    return unless defined $cfg->{page_frame} && open(my $fh, '<:raw', $cfg->{page_frame});
    my $text = do { local $/; <$fh> };
    close $fh;
    return unless defined $text && index($text, '%%script_content%%') >= 0;
    return $text;
}

sub document {
    my ($cfg, $title, $body, $state) = @_;
    my $store = $cfg->{catalog_name};
    my $full_title = length($store) ? "$store: $title" : $title;
    my $frame = read_frame($cfg);
    if (defined $frame) {
        # The frame is filled before the page's own content goes in, so that
        # nothing the shopper typed is taken for one of its markers.
        my $id = $state && defined $state->{cart_id} ? $state->{cart_id} : '';
        my $page = $state && defined $state->{page} && length $state->{page} ? $state->{page} : $cfg->{front_page};
        my %values = (script_title => esc($full_title), script_heading => esc($title), cart_id => $id, page => $page);
        $frame =~ s/%%(script_title|script_heading|cart_id|page)%%/$values{$1}/g;
        $frame =~ s/\?cart_id=&(amp;)?page=/'?cart_id=' . $id . '&' . (defined $1 ? $1 : '') . 'page='/ge
          unless $cfg->{use_cookies};
        $frame = fill_forms($cfg, $state || {}, $frame);
        $frame =~ s{(</head>)}{$OWN_STYLE$1}i;
        # The frame's heading already names the page.
        $body =~ s/\A<h2>\Q@{[esc($title)]}\E<\/h2>\n//;
        my $at = index($frame, '%%script_content%%');
        substr($frame, $at, length '%%script_content%%') = qq{<div class="sm-script">\n$body</div>};
        return $frame;
    }
    return <<"HTML";
<!DOCTYPE html>
<html>
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta name="robots" content="noindex">
<title>$full_title</title>
<style>
body { font-family: Arial, Helvetica, sans-serif; margin: 1em auto; max-width: 60em; padding: 0 1em; }
table.cart { border-collapse: collapse; width: 100%; }
table.cart th, table.cart td { border: 1px solid #999; padding: 0.3em 0.5em; text-align: left; vertical-align: top; }
table.cart td.number, table.cart th.number { text-align: right; }
.buttons { margin: 1em 0; }
.buttons input, .buttons a { margin: 0.2em 0.5em 0.2em 0; }
.notice { border: 1px solid #c00; color: #900; padding: 0.5em; }
</style>
</head>
<body>
<h1>$store</h1>
$body
</body>
</html>
HTML
}

# Link to one of the store's pages: through the script with the cart id when
# cookies are off, straight to the page otherwise.
sub page_link {
    my ($cfg, $state, $page) = @_;
    return $cfg->{script_name} . '?cart_id=' . Stmill::CGI::url_encode($state->{cart_id})
      . '&page=' . Stmill::CGI::url_encode($page)
      unless $cfg->{use_cookies};
    return $cfg->{catalog_url} . $page;
}

sub form_start {
    my ($cfg, $state, $action) = @_;
    my $html = '<form method="post" action="' . esc(defined $action ? $action : $cfg->{script_name}) . '">';
    $html .= hidden('cart_id', $state->{cart_id}) if !$cfg->{use_cookies};
    $html .= token_field($state);
    $html .= hidden('page', $state->{page}) if defined $state->{page} && length $state->{page};
    return $html;
}

# The cart's token in the script's own forms: checkout steps and cart changes
# are accepted only with it.
sub token_field {
    my ($state) = @_;
    my $token = $state->{cart} ? $state->{cart}{token} : undef;
    return Stmill::CGI::valid_cart_id($token) ? hidden('cart_token', $token) : '';
}

sub options_text {
    my ($cfg, $line) = @_;
    return join(', ', map {
        my ($name, $value, $difference) = @$_;
        esc("$name: $value") . ($difference ? ' (' . money($cfg, $difference) . ')' : '')
    } @{ $line->{options} });
}

sub weight_text {
    my ($weight) = @_;
    return '' unless $weight;
    my $text = sprintf('%.3f', $weight);
    $text =~ s/\.?0+\z//;
    return $text;
}

# The cart table. Modes: "view", "change" (a new-quantity column),
# "delete" (a delete column) and "summary" (with shipping, tax and grand total
# rows from $totals).
sub cart_table {
    my ($cfg, $lines, $mode, $totals) = @_;
    my @headers = @{ $cfg->{cart_headers} };
    my $html = '<table class="cart"><tr>' . join('', map { '<th>' . $_ . '</th>' } @headers);
    $html .= '<th>' . $cfg->{texts}{new_quantity} . '</th>' if $mode eq 'change';
    $html .= '<th>' . $cfg->{texts}{delete_items_header} . '</th>' if $mode eq 'delete';
    $html .= "</tr>\n";
    my $index = 0;
    my $subtotal = 0;
    for my $line (@$lines) {
        $index++;
        $subtotal += $line->{total_cents};
        my $name = esc($line->{item}{name});
        $name .= ' <small>(' . esc($line->{item}{catalog_number}) . ')</small>'
          if length $line->{item}{catalog_number};
        my @cells = $cfg->{cart_row}->(
            name     => $name,
            options  => options_text($cfg, $line),
            weight   => weight_text($line->{weight}),
            price    => money($cfg, $line->{unit_cents}),
            quantity => $line->{quantity},
            subtotal => money($cfg, $line->{total_cents}),
        );
        $html .= '<tr>' . join('', map { '<td>' . (defined $_ ? $_ : '') . '</td>' } @cells);
        $html .= '<td><input type="text" name="quantity_' . $index . '" value="' . $line->{quantity}
          . '" size="4" maxlength="4" inputmode="numeric" aria-label="'
          . esc(plain($cfg->{texts}{new_quantity}) . ': ' . $line->{item}{name}) . '"></td>' if $mode eq 'change';
        $html .= '<td><input type="checkbox" name="delete_' . $index . '" value="1" aria-label="'
          . esc(plain($cfg->{texts}{delete_items_header}) . ': ' . $line->{item}{name}) . '"></td>' if $mode eq 'delete';
        $html .= "</tr>\n";
    }
    my $columns = @headers + ($mode eq 'change' || $mode eq 'delete' ? 1 : 0);
    my $label_span = $columns - 1;
    my $row = sub {
        my ($label, $cents) = @_;
        return '<tr><td colspan="' . $label_span . '" class="number"><b>' . $label . '</b></td><td class="number"><b>'
          . money($cfg, $cents) . "</b></td></tr>\n";
    };
    if ($mode eq 'summary' && $totals) {
        $html .= $row->($cfg->{texts}{total}, $totals->{subtotal});
        $html .= $row->($cfg->{texts}{shipping}, $totals->{shipping}) if $cfg->{shipping_enabled};
        # Before the tax field is filled in, tax and grand total are not known yet.
        if (defined $totals->{tax}) {
            $html .= $row->($cfg->{texts}{sales_tax}, $totals->{tax}) if $cfg->{tax_enabled};
            $html .= $row->($cfg->{texts}{grand_total}, $totals->{grand});
        }
    } else {
        $html .= $row->($cfg->{texts}{total}, $subtotal);
    }
    # On a narrow screen the table scrolls within its box, not the page.
    return '<div class="cart-box">' . $html . "</table></div>\n";
}

# A configured caption as plain text, for attributes.
sub plain {
    my ($html) = @_;
    my $text = defined $html ? $html : '';
    $text =~ s/<[^>]*>//g;
    $text =~ s/\s+/ /g;
    $text =~ s/\A\s+|\s+\z//g;
    return $text;
}

sub submit {
    my ($name, $caption) = @_;
    return '<input type="submit" name="' . $name . '" value="' . esc($caption) . '">';
}

# The cart page: contents and the cart's buttons.
sub cart_page {
    my ($cfg, $state, $lines, $mode, $notice) = @_;
    my $texts = $cfg->{texts};
    my $body = '';
    $body .= '<p class="notice">' . $notice . "</p>\n" if defined $notice && length $notice;
    if (!@$lines) {
        $body .= "<p>Your shopping cart is empty.</p>\n" . form_start($cfg, $state) . '<div class="buttons">'
          . submit('continue_shopping_button', $texts->{continue_shopping})
          . '<a href="' . esc(page_link($cfg, $state, $cfg->{front_page})) . '">'
          . $texts->{return_to_frontpage} . "</a></div></form>\n";
        return document($cfg, 'Shopping Cart', $body, $state);
    }
    $body .= form_start($cfg, $state) . cart_table($cfg, $lines, $mode) . '<div class="buttons">';
    if ($mode eq 'change') {
        $body .= submit('submit_quantity_change_button', $texts->{submit_quantity_change});
    } elsif ($mode eq 'delete') {
        $body .= submit('submit_deletion_button', $texts->{submit_deletion});
    } else {
        $body .= submit('change_quantity_button', $texts->{change_quantity})
          . submit('delete_items_button', $texts->{delete_items});
    }
    $body .= submit('continue_shopping_button', $texts->{continue_shopping})
      . submit('order_form_button', $texts->{purchase_now})
      . '<a href="' . esc(page_link($cfg, $state, $cfg->{front_page})) . '">' . $texts->{return_to_frontpage}
      . "</a></div></form>\n";
    return document($cfg, 'Shopping Cart', $body, $state);
}

# A page with a message and a way back into the store.
sub message_page {
    my ($cfg, $state, $title, $message_html) = @_;
    my $body = '<h2>' . esc($title) . "</h2>\n<p>" . $message_html . "</p>\n";
    if ($state && defined $state->{cart_id}) {
        $body .= '<p><a href="' . esc(page_link($cfg, $state, $cfg->{front_page})) . '">'
          . $cfg->{texts}{return_to_frontpage} . "</a></p>\n";
    }
    return document($cfg, $title, $body, $state);
}

# Missing required order-form entries: their labels and the way back.
sub missing_fields_page {
    my ($cfg, $state, $labels) = @_;
    my $list = join('', map { '<li>' . esc($_) . "</li>\n" } @$labels);
    my $body = "<h2>Some required information is missing</h2>\n<p>Please complete the following fields:</p>\n"
      . "<ul>\n$list</ul>\n"
      . '<p><a href="javascript:history.back()">Back to the order form</a></p>' . "\n";
    return document($cfg, 'Missing Information', $body, $state);
}

# The page shown when the order has been received.
sub thank_you_page {
    my ($cfg, $state, $invoice, $lines, $totals, $extra) = @_;
    my $body = '<p>' . $cfg->{post_order_statement} . "</p>\n"
      . '<p>Order number: <b>' . esc($invoice) . "</b></p>\n"
      . cart_table($cfg, $lines, 'summary', $totals);
    $body .= $extra if defined $extra;
    $body .= '<p><a href="' . esc(page_link($cfg, $state, $cfg->{front_page})) . '">'
      . $cfg->{texts}{return_to_frontpage} . "</a></p>\n";
    return document($cfg, 'Order Complete', $body, $state);
}

# The order summary with a form that carries the shopper to the payment
# service (payment processor or secure order service).
sub handoff_page {
    my ($cfg, $state, $invoice, $lines, $totals, $action, $fields, $extra_html) = @_;
    my $body = '<p>Order number: <b>' . esc($invoice) . "</b></p>\n"
      . cart_table($cfg, $lines, 'summary', $totals)
      . '<form method="post" action="' . esc($action) . '">'
      . join('', map { hidden(@$_) } @$fields)
      . (defined $extra_html ? $extra_html : '')
      . '<div class="buttons">' . submit('submit', $cfg->{texts}{proceed_with_order}) . "</div></form>\n";
    return document($cfg, 'Payment', $body, $state);
}

sub search_page {
    my ($cfg, $state, $keywords, $results) = @_;
    my $body = "<h2>Search Results</h2>\n";
    if (length $keywords) {
        $body .= '<p>You searched for: <b>' . esc($keywords) . "</b></p>\n";
    }
    if (@$results) {
        $body .= qq{<ul class="results">\n} . join('', map {
            '<li>'
              . (defined $_->{thumbnail}
                ? '<img src="' . esc($_->{thumbnail}) . '" alt="" width="80" loading="lazy">' : '')
              . '<a href="' . esc($_->{link}) . '">' . esc($_->{title}) . '</a>'
              . (defined $_->{price_cents} ? '<span class="price">' . money($cfg, $_->{price_cents}) . '</span>' : '')
              . "</li>\n"
        } @$results) . "</ul>\n";
    } else {
        $body .= "<p>No items matched your search.</p>\n";
    }
    $body .= fill_forms($cfg, $state, $cfg->{search_form_html});
    $body .= '<p><a href="' . esc(page_link($cfg, $state, $cfg->{front_page})) . '">'
      . $cfg->{texts}{return_to_frontpage} . "</a></p>\n";
    return document($cfg, 'Search Results', $body, $state);
}

# Without cookies the cart id travels in every form that posts to this
# script: forms of the store's pages that lack the field get it added.
# Forms that post to this script also get the cart's token (both modes).
sub fill_forms {
    my ($cfg, $state, $html) = @_;
    my $token = token_field($state);
    return $html if $cfg->{use_cookies} && !length $token;
    my $script = quotemeta $cfg->{script_name};
    my $field = $cfg->{use_cookies} ? '' : hidden('cart_id', $state->{cart_id});
    $html =~ s{(<form\b[^>]*\baction\s*=\s*"[^"]*$script"[^>]*>)((?:(?!</form>).)*)}{
        my ($tag, $inside) = ($1, $2);
        my $added = ($inside =~ /name\s*=\s*"cart_id"/i ? '' : $field)
          . ($inside =~ /name\s*=\s*"cart_token"/i ? '' : $token);
        "$tag$added$inside"
    }gseix;
    return $html;
}

# One of the store's pages as the script serves it: the cart id and the page
# name filled in; without cookies the links through the script carry the cart
# id, with cookies a base address keeps the page's relative links working.
sub fill_page {
    my ($cfg, $state, $text, $page) = @_;
    my $id = $state->{cart_id};
    $text =~ s/%%cart_id%%/$id/g;
    $text =~ s/%%page%%/$page/g;
    if ($cfg->{use_cookies}) {
        my $directory = $page =~ m{\A(.*/)} ? $1 : '';
        my $base = '<base href="' . esc($cfg->{catalog_url} . $directory) . '">';
        $text =~ s/(<head\b[^>]*>)/$1$base/i if length $cfg->{catalog_url} && $text !~ /<base\b/i;
    } else {
        $text =~ s/\?cart_id=&(amp;)?page=/'?cart_id=' . $id . '&' . (defined $1 ? $1 : '') . 'page='/ge;
    }
    return fill_forms($cfg, $state, $text);
}

# The order summary placed on an order-form page served by the script: at
# "%%order_summary%%" or "<!-- Order Summary -->" (a marker that stays out of
# sight on a page opened without the script) when the page has one, else
# right after the body tag.
sub insert_order_summary {
    my ($text, $summary) = @_;
    return $text if $text =~ s/%%order_summary%%/$summary/g;
    return $text if $text =~ s/<!-- Order Summary -->/$summary/g;
    return $text if $text =~ s/(<body\b[^>]*>)/$1\n$summary/i;
    return $summary . $text;
}

1;
