#!<-- Perl Path -->
# Storemill order script: the store's shopping cart, order forms, search and
# payment hand-off. The settings come from stmill.setup beside this script,
# the items and prices from the item list the generation run writes there.
use strict;
use warnings;
use FindBin ();

#<-- Win CHDIR -->

my $ScriptDir = -e "$FindBin::Bin/stmill.setup" ? $FindBin::Bin : '.';
for my $file (qw(stmill_cgilib.pl stmill_maillib.pl stmill_order_lib.pl stmill_search.pl stmill_html_lib.pl
    stmill.setup))
{
    # The libraries and the setup file are files beside the script, not modules.
    require "$ScriptDir/$file";    ## no critic (Modules::RequireBarewordIncludes)
}

my $CookieName = 'stmill_cart_id';

# Whatever the server's umask, the files and folders the scripts make are
# their user's alone (files 0600, folders 0700).
umask 077;

# A variable of the setup file (package main) by name: the reference in the
# symbol table's entry for it of the given kind (SCALAR, ARRAY), or undef
# when the setup file has no such name.
sub setup_variable {
    my ($name, $kind) = @_;
    my $entry = $main::{$name};
    return if ref \$entry ne 'GLOB';
    return *{$entry}{$kind};
}

sub setting {
    my ($name) = @_;
    my $variable = setup_variable($name, 'SCALAR');
    return $variable && defined ${$variable} ? ${$variable} : '';
}

sub setting_list {
    my ($name) = @_;
    my $variable = setup_variable($name, 'ARRAY');
    return $variable ? @{$variable} : ();
}

sub yes {
    my ($name) = @_;
    return lc(setting($name)) eq 'yes' ? 1 : 0;
}

# "code","label","code","label" -> [[code, label], ...]
sub field_pairs {
    my ($name) = @_;
    my @values = Stmill::Order::parse_quoted_list(setting($name));
    my @pairs;
    push @pairs, [ splice(@values, 0, 2) ] while @values >= 2;
    return \@pairs;
}

sub load_settings {
    my $base = setting('stml_base_dir');
    $base =~ s{[\\/]+\z}{};
    my $records = setting('stml_records_dir');
    $records =~ s{\A\s+|\s+\z}{}g;
    $records =~ s{(?<=.)[\\/]+\z}{};
    my %cfg = (
        base_dir               => $base,
        carts_dir              => "$base/carts",
        admin_dir              => length $records ? $records : "$base/admin",
        item_list              => "$ScriptDir/" . Stmill::Order::item_list_name(),
        page_frame             => "$ScriptDir/" . Stmill::HTML::page_frame_name(),
        script_name            => setting('stml_script_name'),
        order_script_url       => setting('stml_order_script_url'),
        front_page             => setting('stml_front_page'),
        order_form             => setting('stml_order_form'),
        initial_order_form     => setting('stml_initial_order_form'),
        extension              => Stmill::CGI::page_extension(setting('stml_order_form')),
        catalog_url            => setting('stml_catalog_url'),
        search_url             => setting('stml_search_url'),
        catalog_name           => setting('stml_catalog_name'),
        admin_email            => setting('stml_admin_email'),
        order_email            => setting('stml_order_email'),
        mailer_path            => setting('stml_mailer_path'),
        smtp_server            => setting('stml_smtp_server'),
        smtp_port              => setting('stml_smtp_port'),
        use_cookies            => yes('stml_use_cookies'),
        keep_carts_days        => setting('stml_keep_carts_days'),
        money_symbol           => setting('stml_money_symbol'),
        money_symbol_placement => setting('stml_money_symbol_placement'),
        cart_headers           => [ setting_list('stml_cart_headers') ],
        cart_row               => \&main::stml_cart_row,
        initial_fields         => field_pairs('stml_initial_order_form_fields'),
        initial_required       => [ Stmill::Order::parse_quoted_list(setting('stml_initial_order_form_required')) ],
        final_fields           => field_pairs('stml_order_form_fields'),
        final_required         => [ Stmill::Order::parse_quoted_list(setting('stml_order_form_required')) ],
        post_order_statement   => setting('stml_post_order_statement'),
        tax_enabled            => setting('stml_enable_sales_tax') eq '1' ? 1 : 0,
        tax_rate               => setting('stml_sales_tax_percentage'),
        tax_locations          => [ Stmill::Order::parse_quoted_list(setting('stml_sales_tax_locations')) ],
        tax_field              => setting('stml_sales_tax_field'),
        tax_after_shipping     => yes('stml_tax_after_shipping'),
        shipping_enabled       => setting('stml_enable_shipping') eq '1' ? 1 : 0,
        shipping_bands         => [ setting_list('stml_shipping_logic') ],
        use_processor          => yes('stml_use_payment_processor'),
        processor_url          => setting('stml_processor_url'),
        processor_login        => setting('stml_processor_login'),
        processor_key          => setting('stml_processor_transaction_key'),
        processor_version      => setting('stml_processor_version'),
        processor_optional     => setting('stml_processor_optional'),
        use_secure_server      => yes('stml_use_secure_server'),
        secure_service_url     => setting('stml_secure_service_url'),
        secure_redirect        => setting('stml_secure_redirect'),
        secure_encrypt         => setting('stml_secure_encrypt'),
        secure_accept_cards    => setting('stml_secure_accept_cards'),
        secure_accept_checks   => setting('stml_secure_accept_checks'),
        interrupt_comp         => setting('stml_interrupt_comp'),
        search_form_html       => setting('stml_search_form_html'),
        billing_certificate    => setting('stml_billing_certificate'),
        openssl_path           => setting('stml_openssl_path'),
        texts                  => {
            total                  => setting('stml_int_total_text'),
            shipping               => setting('stml_int_shipping_text'),
            sales_tax              => setting('stml_int_sales_tax_text'),
            grand_total            => setting('stml_int_grand_total_text'),
            new_quantity           => setting('stml_int_new_quantity_text'),
            delete_items_header    => setting('stml_int_delete_items_header_text'),
            change_quantity        => setting('stml_int_change_quantity_text'),
            delete_items           => setting('stml_int_delete_items_text'),
            continue_shopping      => setting('stml_int_continue_shopping_text'),
            return_to_frontpage    => setting('stml_int_return_to_frontpage_text'),
            purchase_now           => setting('stml_int_purchase_now_text'),
            submit_quantity_change => setting('stml_int_submit_quantity_change_text'),
            submit_deletion        => setting('stml_int_submit_deletion_text'),
            proceed_with_order     => setting('stml_int_proceed_with_order_text'),
            submit_order           => setting('stml_int_submit_order_text'),
            item                   => setting('stml_int_item_text'),
            weight                 => setting('stml_int_weight_text'),
            options                => setting('stml_int_options_text'),
            unit_price             => setting('stml_int_unit_price_text'),
            quantity               => setting('stml_int_quantity_text'),
            subtotal               => setting('stml_int_subtotal_text'),
        },
    );
    return \%cfg;
}

# ---------------------------------------------------------------------------
# Responses

my @ResponseHeaders;

# The request's cart (cookie mode): its id goes into the cookie only when the
# cart exists, so a visit or a refused request sets no cookie and makes no file.
my ($CookieConfig, $CookieState);

sub cart_cookie {
    return () unless $CookieConfig && $CookieConfig->{use_cookies} && $CookieState;
    my $id = $CookieState->{cart_id};
    return () unless Stmill::Order::cart_exists($CookieConfig->{carts_dir}, $id);
    my $https = defined $ENV{HTTPS} && lc($ENV{HTTPS}) ne 'off' && length $ENV{HTTPS};
    return Stmill::CGI::cart_cookie_header($CookieName, $id, $CookieConfig->{keep_carts_days}, $https);
}

sub respond {
    my (%args) = @_;
    Stmill::CGI::print_response(%args, headers => [ @ResponseHeaders, cart_cookie(), @{ $args{headers} || [] } ]);
    return;
}

sub refuse {
    my ($cfg, $status, $title, $message) = @_;
    respond(status => $status, body => Stmill::HTML::message_page($cfg, undef, $title, Stmill::HTML::esc($message)));
    return;
}

sub fail {
    my ($cfg, $state, $title, $message) = @_;
    respond(status => '500 Internal Server Error',
        body => Stmill::HTML::message_page($cfg, $state, $title, Stmill::HTML::esc($message)));
    return;
}

# ---------------------------------------------------------------------------
# Cart helpers

sub read_items {
    my ($cfg) = @_;
    my ($items, $why) = Stmill::Order::read_item_list($cfg->{item_list});
    warn "stmill: $why\n" unless $items;
    return $items;
}

# The cart's lines priced from the item list; lines whose item left the
# catalog are dropped from the stored cart too, so line numbers stay aligned
# with what the shopper sees.
sub cart_lines {
    my ($cfg, $state, $items) = @_;
    my $cart = $state->{cart};
    my ($lines, $dropped) = Stmill::Order::priced_lines($items, $cart);
    if ($dropped) {
        my %kept = map { ($_->{item}{counter} . "\t" . join("\t", map { $_->[1] } @{ $_->{options} })) => 1 } @$lines;
        $cart->{lines} = [ grep { $kept{ $_->{counter} . "\t" . join("\t", @{ $_->{options} }) } } @{ $cart->{lines} } ];
        Stmill::Order::save_cart($cfg->{carts_dir}, $state->{cart_id}, $cart) if $state->{locked};
        $state->{notice} = 'Some items are no longer offered by the store and were removed from your cart.';
    }
    return $lines;
}

sub show_cart {
    my ($cfg, $state, $items, $mode, $notice) = @_;
    my $lines = cart_lines($cfg, $state, $items);
    $notice = join(' ', grep { defined && length } $state->{notice}, $notice);
    respond(body => Stmill::HTML::cart_page($cfg, $state, $lines, $mode, $notice));
    return;
}

sub save_or_fail {
    my ($cfg, $state) = @_;
    my ($ok, $why) = (0, 'the cart could not be locked');
    # A cart that did not exist yet is locked before its first write.
    $state->{locked} ||= Stmill::Order::lock_cart($cfg->{carts_dir}, $state->{cart_id});
    ($ok, $why) = Stmill::Order::save_cart($cfg->{carts_dir}, $state->{cart_id}, $state->{cart}) if $state->{locked};
    if ($ok) {
        Stmill::Order::remove_old_carts($cfg->{carts_dir}, $cfg->{keep_carts_days});
        return 1;
    }
    warn "stmill: $why\n";
    fail($cfg, $state, 'Shopping Cart', 'Your shopping cart could not be stored. Please try again later.');
    return 0;
}

# ---------------------------------------------------------------------------
# Pages of the store

sub read_page {
    my ($cfg, $page) = @_;
    return unless Stmill::CGI::valid_page_name($page, $cfg->{front_page}, $cfg->{extension});
    open(my $fh, '<:raw', "$cfg->{base_dir}/$page") or return;
    my $text = do { local $/; <$fh> };
    close $fh;
    return $text;
}

sub serve_page {
    my ($cfg, $state, $page, $summary) = @_;
    my $text = read_page($cfg, $page);
    if (!defined $text) {
        refuse($cfg, '404 Not Found', 'Page Not Found', 'That page is not part of this store.');
        return;
    }
    my $page_state = { %$state, page => $page };
    $text = Stmill::HTML::fill_page($cfg, $page_state, $text, $page);
    $text = Stmill::HTML::insert_order_summary($text, $summary) if defined $summary;
    # An order form must survive the browser's Back from the missing-entries
    # page (with the shopper's entries); it holds no billing data, so the
    # browser may keep it for its history.
    respond(body => $text, defined $summary ? (cache => 'private, no-cache') : ());
    return;
}

# Back to a page of the store: straight to the page when cookies carry the
# cart, through the script (filling in the cart id) otherwise.
sub go_to_page {
    my ($cfg, $state, $page) = @_;
    if ($cfg->{use_cookies} && length $cfg->{catalog_url}) {
        respond(status => '302 Found', location => $cfg->{catalog_url} . $page,
            body => Stmill::HTML::message_page($cfg, $state, 'Continue', 'Continue shopping.'));
        return;
    }
    serve_page($cfg, $state, $page);
    return;
}

# ---------------------------------------------------------------------------
# Buttons

sub add_to_cart {
    my ($cfg, $state, $request, $items) = @_;
    my (@fields, %options);
    for my $pair (@{ $request->{pairs} }) {
        my ($name, $value) = @$pair;
        if ($name =~ /\Aitem-/) {
            push @fields, $pair;
        } elsif ($name =~ /\Aoption\|(\d+)\|(\d+)\z/) {
            $options{ $2 + 0 }{ $1 + 0 } = $value;
        }
    }
    my @additions;
    for my $field (@fields) {
        my ($name, $value) = @$field;
        my ($item, $why) = Stmill::Order::match_item_field($items, $name);
        my $quantity = Stmill::Order::valid_quantity($value);
        if ($item && !defined $quantity && $value =~ /\A\s*0*\s*\z/) {
            next;    # a quantity of nothing adds nothing
        }
        ($why) = ('the quantity must be a whole number from 1 to 9999') if $item && !defined $quantity;
        my $chosen;
        ($chosen, $why) = Stmill::Order::match_options($item, $options{ $item->{counter} } || {})
          if $item && defined $quantity;
        if (!$item || !$chosen) {
            refuse($cfg, '400 Bad Request', 'Item Not Added',
                "This item could not be added to your cart because $why. Please reload the page and try again.");
            return;
        }
        push @additions, [ $item->{counter}, $quantity, $chosen ];
    }
    Stmill::Order::add_to_cart($state->{cart}, @$_) for @additions;
    # Only putting something into the cart makes a cart file.
    return if @additions && !save_or_fail($cfg, $state);
    show_cart($cfg, $state, $items, 'view', @additions ? undef : 'No item was chosen.');
    return;
}

sub change_quantities {
    my ($cfg, $state, $request, $items) = @_;
    my $lines = $state->{cart}{lines};
    my @kept;
    my $index = 0;
    for my $line (@$lines) {
        $index++;
        my $text = Stmill::CGI::param($request, "quantity_$index");
        if (defined $text) {
            if ($text =~ /\A\s*0*\s*\z/) {
                next;
            }
            my $quantity = Stmill::Order::valid_quantity($text);
            $line->{quantity} = $quantity if defined $quantity;
        }
        push @kept, $line;
    }
    $state->{cart}{lines} = \@kept;
    return unless !$state->{exists} || save_or_fail($cfg, $state);
    show_cart($cfg, $state, $items, 'view');
    return;
}

sub delete_items {
    my ($cfg, $state, $request, $items) = @_;
    my $index = 0;
    $state->{cart}{lines} = [ grep { $index++; !Stmill::CGI::param($request, "delete_$index") } @{ $state->{cart}{lines} } ];
    return unless !$state->{exists} || save_or_fail($cfg, $state);
    show_cart($cfg, $state, $items, 'view');
    return;
}

# ---------------------------------------------------------------------------
# Order forms

sub tax_entry {
    my ($cfg, $entries) = @_;
    return unless length $cfg->{tax_field};
    for my $entry (@$entries) {
        return $entry->[1] if $entry->[0] eq $cfg->{tax_field};
    }
    return;
}

sub totals_for {
    my ($cfg, $lines, $entries) = @_;
    return Stmill::Order::order_totals($lines, {
        shipping_enabled   => $cfg->{shipping_enabled},
        shipping_bands     => $cfg->{shipping_bands},
        tax_enabled        => $cfg->{tax_enabled},
        tax_rate           => $cfg->{tax_rate},
        tax_locations      => $cfg->{tax_locations},
        tax_entry          => scalar tax_entry($cfg, $entries),
        tax_after_shipping => $cfg->{tax_after_shipping},
    });
}

# Entries of one order form from the request, in the form's order.
sub form_entries {
    my ($request, $fields) = @_;
    my @entries;
    for my $field (@$fields) {
        my $value = Stmill::CGI::param($request, $field->[0]);
        push @entries, [ $field->[0], plain_entry($value) ];
    }
    return \@entries;
}

# What a shopper typed, made data that cannot forge a line of the order mail
# or record: line breaks (CR, LF, and the Unicode line and paragraph
# separators and NEL) become " / ", other control characters except the tab
# are dropped, the ends are trimmed.
sub plain_entry {
    my ($value) = @_;
    $value = '' unless defined $value;
    $value =~ s/\A\s+|\s+\z//g;
    $value =~ s/(?:\r\n|[\r\n\x0b\x0c]|\xe2\x80[\xa8\xa9]|\xc2\x85)+/ \/ /g;
    $value =~ s/[\x00-\x08\x0e-\x1f\x7f]//g;
    $value =~ s/\A\s+|\s+\z//g;
    return substr($value, 0, 1000);
}

sub missing_labels {
    my ($fields, $required, $entries, $given) = @_;
    my %value = map { $_->[0] => $_->[1] } @$entries;
    $value{$_} = 'given' for @{ $given || [] };
    my %label = map { $_->[0] => $_->[1] } @$fields;
    return [ map { defined $label{$_} ? $label{$_} : $_ }
          grep { !defined $value{$_} || !length $value{$_} } @$required ];
}

sub request_has_field {
    my ($request, $fields) = @_;
    my %codes = map { $_->[0] => 1 } @$fields;
    return scalar grep { $codes{ $_->[0] } } @{ $request->{pairs} };
}

# The order summary on the order forms; tax and grand total only once the
# entry that decides the tax is known.
sub summary_html {
    my ($cfg, $lines, $entries) = @_;
    my $totals = totals_for($cfg, $lines, $entries);
    $totals->{tax} = undef if $cfg->{tax_enabled} && !defined tax_entry($cfg, $entries);
    return Stmill::HTML::cart_table($cfg, $lines, 'summary', $totals);
}

sub start_order {
    my ($cfg, $state, undef, $items) = @_;
    my $lines = cart_lines($cfg, $state, $items);
    if (!@$lines) {
        show_cart($cfg, $state, $items, 'view', 'Your shopping cart is empty.');
        return;
    }
    if (!$state->{token_ok} && !@{ $cfg->{initial_fields} }) {
        # The next step would take the order: only from the script's own cart
        # page, which carries the cart's token.
        show_cart($cfg, $state, $items, 'view');
        return;
    }
    if (@{ $cfg->{initial_fields} }) {
        serve_page($cfg, { %$state, form_cart_id => 1 }, $cfg->{initial_order_form},
            summary_html($cfg, $lines, $state->{cart}{fields}));
        return;
    }
    after_initial_form($cfg, $state, $items, $lines);
    return;
}

sub after_initial_form {
    my ($cfg, $state, $items, $lines) = @_;
    if ($cfg->{use_processor}) {
        complete_order($cfg, $state, $lines, [], 'processor');
    } elsif ($cfg->{use_secure_server}) {
        complete_order($cfg, $state, $lines, [], 'secure');
    } elsif (@{ $cfg->{final_fields} }) {
        serve_page($cfg, { %$state, form_cart_id => 1 }, $cfg->{order_form},
            summary_html($cfg, $lines, $state->{cart}{fields}));
    } else {
        complete_order($cfg, $state, $lines, [], 'direct');
    }
    return;
}

sub initial_form_submitted {
    my ($cfg, $state, $request, $items) = @_;
    my $lines = cart_lines($cfg, $state, $items);
    if (!@$lines) {
        show_cart($cfg, $state, $items, 'view', 'Your shopping cart is empty.');
        return;
    }
    my $entries = form_entries($request, $cfg->{initial_fields});
    my $missing = missing_labels($cfg->{initial_fields}, $cfg->{initial_required}, $entries);
    if (@$missing) {
        respond(body => Stmill::HTML::missing_fields_page($cfg, $state, $missing));
        return;
    }
    # Billing entries of the initial form never go into the cart: they wait in
    # the records directory, encrypted to the certificate (or masked).
    my ($customer, $billing) = divide_entries($cfg, field_labels($cfg), [], $entries);
    my @given = map { $_->[0] } grep { length $_->[1] } @$billing;
    if (@given) {
        my $labels = field_labels($cfg);
        my $text;
        if (length $cfg->{billing_certificate}) {
            $text = encrypted_billing($cfg, 'initial order form of cart ' . substr($state->{cart_id}, 0, 8),
                join('', map { entry_line($labels, $_, $_->[1]) } @$billing));
            return refuse_insecure($cfg, $state) unless $text;
        } else {
            $text = join '', map { entry_line($labels, $_, masked_value($labels, $_)) } @$billing;
        }
        my ($kept, $why) = Stmill::Order::write_pending_billing($cfg->{admin_dir}, $state->{cart_id}, $text);
        if (!$kept) {
            warn "stmill: $why\n";
            return refuse_insecure($cfg, $state);
        }
    } else {
        Stmill::Order::remove_pending_billing($cfg->{admin_dir}, $state->{cart_id});
    }
    $state->{cart}{fields} = [ grep { length $_->[1] } @$customer ];
    $state->{cart}{billing_codes} = \@given;
    return unless save_or_fail($cfg, $state);
    after_initial_form($cfg, $state, $items, $lines);
    return;
}

sub final_form_submitted {
    my ($cfg, $state, $request, $items) = @_;
    my $lines = cart_lines($cfg, $state, $items);
    if (!@$lines) {
        show_cart($cfg, $state, $items, 'view', 'Your shopping cart is empty.');
        return;
    }
    my $entries = form_entries($request, $cfg->{final_fields});
    my $missing = [
        @{ missing_labels($cfg->{initial_fields}, $cfg->{initial_required}, $state->{cart}{fields},
            $state->{cart}{billing_codes}) },
        @{ missing_labels($cfg->{final_fields}, $cfg->{final_required}, $entries) },
    ];
    if (@$missing) {
        respond(body => Stmill::HTML::missing_fields_page($cfg, $state, $missing));
        return;
    }
    complete_order($cfg, $state, $lines, $entries, 'direct');
    return;
}

sub money_text {
    my ($cfg, $cents) = @_;
    return Stmill::Order::format_money($cents, $cfg->{money_symbol}, $cfg->{money_symbol_placement});
}

sub customer_email {
    my (@entries) = @_;
    for my $entry (@entries) {
        return $entry->[1] if $entry->[0] =~ /e-?mail/i && Stmill::CGI::valid_mail_address($entry->[1]);
    }
    return;
}

# ---------------------------------------------------------------------------
# Completing an order

# Mails the order, keeps its record in the admin directory, empties the cart
# and shows the shopper the next step.
# Runs under the cart's lock, so a cart becomes an order exactly once: the
# cart is then marked with the order number, and a repeated submission of it
# gets the confirmation page again instead of a second order.
sub complete_order {
    my ($cfg, $state, $lines, $final_entries, $mode) = @_;
    return refuse($cfg, '409 Conflict', 'Order Not Completed',
        'Your shopping cart could not be locked for the order. Please try again.')
      unless $state->{locked};
    my $order = new_order($cfg, $state, $lines, $final_entries);
    my $text = order_text($cfg, $order, $mode);
    my $billing = billing_text($cfg, $state, $order);
    return refuse_insecure($cfg, $state) unless defined $billing;
    my $record = keep_order_record($cfg, $order, $text . $billing);
    my $mail_text = $text . $billing;
    $mail_text .= "\nThe order record is kept on the server as $record\n" if $record;
    my $sent = mail_order($cfg, $order, $mail_text, $mode);
    if (!$sent && !$record) {
        fail($cfg, $state, 'Order Not Completed',
            'Your order could not be completed. Your cart has been kept; please try again later.');
        return;
    }
    Stmill::Order::remove_pending_billing($cfg->{admin_dir}, $state->{cart_id});
    # The cart stays, marked, until it expires: only its order number, items
    # and the customer entries that price it; never billing data.
    $state->{cart}{ordered} = $order->{invoice};
    $state->{cart}{billing_codes} = [];
    my ($marked, $why) = Stmill::Order::save_cart($cfg->{carts_dir}, $state->{cart_id}, $state->{cart});
    if (!$marked) {
        warn "stmill: $why\n";
        Stmill::Order::delete_cart($cfg->{carts_dir}, $state->{cart_id});
    }
    show_next_step($cfg, $state, $order, $mode);
    return;
}

# A repeated submission of a cart that already became an order: the
# confirmation (or the hand-off) of that order, and nothing else happens.
sub show_confirmation_again {
    my ($cfg, $state, $items) = @_;
    my ($lines) = Stmill::Order::priced_lines($items, $state->{cart});
    my $order = {
        invoice => $state->{cart}{ordered},
        lines   => $lines,
        totals  => totals_for($cfg, $lines, $state->{cart}{fields}),
        customer_email => scalar customer_email(@{ $state->{cart}{fields} }),
    };
    my $mode = $cfg->{use_processor} ? 'processor' : $cfg->{use_secure_server} ? 'secure' : 'direct';
    show_next_step($cfg, $state, $order, $mode);
    return;
}

# The order is refused rather than billing data kept or mailed in the clear.
sub refuse_insecure {
    my ($cfg, $state) = @_;
    warn "stmill: an order was refused because its billing details could not be protected "
      . "(check \$stml_billing_certificate and \$stml_openssl_path)\n";
    respond(status => '503 Service Unavailable',
        body => Stmill::HTML::message_page($cfg, $state, 'Order Not Taken',
            'We could not take your order securely. Nothing was charged or sent; your cart has been kept. '
              . 'Please try again later or contact the store.'));
    return;
}

# What the steps of completing an order share: the order number, the priced
# lines and totals, the field labels, and the shopper's entries of both order
# forms divided into customer information and billing details.
sub new_order {
    my ($cfg, $state, $lines, $final_entries) = @_;
    my $initial_entries = $state->{cart}{fields} || [];
    my $labels = field_labels($cfg);
    my ($customer, $billing) = divide_entries($cfg, $labels, $initial_entries, $final_entries);
    my $all_entries = [ @$customer ];
    my $totals = totals_for($cfg, $lines, $all_entries);
    return {
        invoice        => Stmill::Order::new_invoice_number(),
        lines          => $lines,
        totals         => $totals,
        labels         => $labels,
        customer       => $customer,
        billing        => $billing,
        customer_email => scalar customer_email(@$all_entries),
    };
}

# The labels of both order forms' fields by field code.
sub field_labels {
    my ($cfg) = @_;
    my %label = map { $_->[0] => $_->[1] } @{ $cfg->{initial_fields} }, @{ $cfg->{final_fields} };
    return \%label;
}

sub label_of {
    my ($labels, $code) = @_;
    return defined $labels->{$code} ? $labels->{$code} : $code;
}

# An entry of either order form is a billing detail when its field or value
# says so (card number, expiry, security code, a field marked "billing");
# everything else is customer information. The field that decides the sales
# tax is always customer information ("Billing State" is a place, not card data).
sub divide_entries {
    my ($cfg, $labels, $initial_entries, $final_entries) = @_;
    my (@customer, @billing);
    for my $entry (@$initial_entries, @$final_entries) {
        if (length $cfg->{tax_field} && $entry->[0] eq $cfg->{tax_field}
            && !Stmill::Order::looks_like_card_number($entry->[1]))
        {
            push @customer, $entry;
            next;
        }
        if (Stmill::Order::is_billing_field(label_of($labels, $entry->[0]), $entry->[0], $entry->[1])) {
            push @billing, $entry;
        } else {
            push @customer, $entry;
        }
    }
    return (\@customer, \@billing);
}

# One "Label: value" line of the order text.
sub entry_line {
    my ($labels, $entry, $value) = @_;
    return label_of($labels, $entry->[0]) . ': ' . $value . "\n";
}

# The order as the mail and the record both tell it, billing details aside.
sub order_text {
    my ($cfg, $order, $mode) = @_;
    return order_heading($cfg, $order) . customer_text($order) . items_text($cfg, $order->{lines})
      . totals_text($cfg, $order->{totals}) . payment_note($cfg, $order, $mode);
}

sub order_heading {
    my ($cfg, $order) = @_;
    my $text = "Order number: $order->{invoice}\n" . 'Date: ' . scalar(localtime) . "\n";
    $text .= "Store: $cfg->{catalog_name}\n" if length $cfg->{catalog_name};
    return $text;
}

sub customer_text {
    my ($order) = @_;
    return "\nCustomer information\n" . join('', map { entry_line($order->{labels}, $_, $_->[1]) } @{ $order->{customer} });
}

sub items_text {
    my ($cfg, $lines) = @_;
    return "\nItems\n" . join('', map { item_text($cfg, $_) } @$lines);
}

# One cart line: the item, its options, quantity and prices, and its weight.
sub item_text {
    my ($cfg, $line) = @_;
    my $item = $line->{item};
    my $text = $item->{name};
    $text .= " (Cat No: $item->{catalog_number})" if length $item->{catalog_number};
    $text .= "\n";
    $text .= "    $_->[0]: $_->[1]\n" for @{ $line->{options} };
    $text .= "    $line->{quantity} x " . money_text($cfg, $line->{unit_cents}) . ' = '
      . money_text($cfg, $line->{total_cents}) . "\n";
    $text .= "    $cfg->{texts}{weight}: " . Stmill::HTML::weight_text($line->{weight}) . "\n"
      if $line->{weight};
    return $text;
}

sub totals_text {
    my ($cfg, $totals) = @_;
    my $text = "\n" . $cfg->{texts}{total} . ': ' . money_text($cfg, $totals->{subtotal}) . "\n";
    $text .= $cfg->{texts}{shipping} . ': ' . money_text($cfg, $totals->{shipping}) . "\n" if $cfg->{shipping_enabled};
    $text .= $cfg->{texts}{sales_tax} . ': ' . money_text($cfg, $totals->{tax}) . "\n" if $cfg->{tax_enabled};
    $text .= $cfg->{texts}{grand_total} . ': ' . money_text($cfg, $totals->{grand}) . "\n";
    return $text;
}

# Where the payment went when a payment service takes it.
sub payment_note {
    my ($cfg, $order, $mode) = @_;
    if ($mode eq 'processor') {
        my $amount = Stmill::Order::plain_amount($order->{totals}{grand});
        my $note = "\nPayment: NOT YET PAID. The customer was sent to the payment service.\n"
          . "Amount expected: $amount (invoice $order->{invoice}, login $cfg->{processor_login}).\n"
          . "Ship only once the payment service reports a payment of exactly this amount for this invoice.\n";
        $note .= length $cfg->{processor_key}
          ? "The hand-off was signed with the transaction key (x_fp_hash), so the payment service refuses "
          . "a changed amount, invoice or login.\n"
          : "The hand-off is not signed (no transaction key is set up): the customer could change the amount.\n";
        return $note;
    }
    if ($mode eq 'secure') {
        return length $cfg->{secure_service_url}
          ? "\nPayment: the customer was sent to the secure order service to enter the billing details.\n"
          : "\nPayment: no address of the secure order service is set up, so no billing details were collected.\n";
    }
    return '';
}

# The billing details for the mail and the record alike: encrypted to the
# merchant's certificate when one is configured, else masked (the last four
# digits of a card number, nothing of a security code). Undef when a
# certificate is configured but the encryption failed: the order must then be
# refused, never sent in the clear. The initial form's details come from
# where they waited (already encrypted or masked).
sub billing_text {
    my ($cfg, $state, $order) = @_;
    my $billing = [ grep { length $_->[1] } @{ $order->{billing} } ];
    my $labels = $order->{labels};
    my $pending = @{ $state->{cart}{billing_codes} || [] }
      ? Stmill::Order::read_pending_billing($cfg->{admin_dir}, $state->{cart_id}) : '';
    my $text = '';
    if (length $cfg->{billing_certificate}) {
        if (@$billing) {
            my $pem = encrypted_billing($cfg, $order->{invoice},
                join('', map { entry_line($labels, $_, $_->[1]) } @$billing));
            return unless $pem;
            $text .= $pem;
        }
        return if length $pending && $pending !~ /-----BEGIN CMS-----/;
        $text .= $pending;
        return length $text ? "\nBilling information (encrypted to the store's certificate)\n$text" : '';
    }
    $text = $pending . join '', map { entry_line($labels, $_, masked_value($labels, $_)) } @$billing;
    return length $text ? "\nBilling information (masked: no billing certificate is set up)\n$text" : '';
}

sub masked_value {
    my ($labels, $entry) = @_;
    return Stmill::Order::masked_billing_value($entry->[1], label_of($labels, $entry->[0]), $entry->[0]);
}

# The billing details encrypted to the merchant's certificate (PEM), or undef
# when no certificate is configured or the encryption failed.
sub encrypted_billing {
    my ($cfg, $invoice, $billing_text) = @_;
    return unless length $cfg->{billing_certificate};
    my ($pem, $why) = Stmill::Order::encrypt_to_certificate($cfg->{openssl_path}, $cfg->{billing_certificate},
        "Order number: $invoice\n$billing_text");
    warn "stmill: billing encryption failed: $why\n" unless $pem;
    return $pem;
}

# Writes the order record; returns its file name, or undef when it could not
# be written.
sub keep_order_record {
    my ($cfg, $order, $record_text) = @_;
    my ($record, $record_error) = Stmill::Order::write_order_record($cfg->{admin_dir}, $order->{invoice}, $record_text);
    warn "stmill: the order record could not be written: $record_error\n" unless $record;
    return $record;
}

# Mails the order to the store; true when the mail was handed over.
sub mail_order {
    my ($cfg, $order, $mail_text, $mode) = @_;
    my $subject = 'Order ' . $order->{invoice} . (length $cfg->{catalog_name} ? " from $cfg->{catalog_name}" : '');
    $subject .= ' (awaiting payment)' if defined $mode && $mode eq 'processor';
    my ($sent, $mail_error) = Stmill::Mail::send_mail(
        mailer   => $cfg->{mailer_path},
        server   => $cfg->{smtp_server},
        port     => $cfg->{smtp_port},
        to       => $cfg->{order_email},
        from     => length $cfg->{admin_email} ? $cfg->{admin_email} : $cfg->{order_email},
        reply_to => $order->{customer_email},
        subject  => $subject,
        body     => $mail_text,
    );
    warn "stmill: the order mail could not be sent: $mail_error\n" unless $sent;
    return $sent;
}

# After the order: the hand-off to the payment service that takes the
# payment, or the thank-you page.
sub show_next_step {
    my ($cfg, $state, $order, $mode) = @_;
    my ($invoice, $lines, $totals) = @{$order}{qw(invoice lines totals)};
    if ($mode eq 'processor' && length $cfg->{processor_url}) {
        my ($fields, $extra) = processor_fields($cfg, $order);
        respond(body => Stmill::HTML::handoff_page($cfg, $state, $invoice, $lines, $totals, $cfg->{processor_url},
                $fields, $extra));
        return;
    }
    if ($mode eq 'secure' && length $cfg->{secure_service_url}) {
        respond(body => Stmill::HTML::handoff_page($cfg, $state, $invoice, $lines, $totals,
                $cfg->{secure_service_url}, secure_service_fields($cfg, $order)));
        return;
    }
    respond(body => Stmill::HTML::thank_you_page($cfg, $state, $invoice, $lines, $totals));
    return;
}

# The payment processor's fields, and the merchant's optional HTML that goes
# with them (version 3 only).
sub processor_fields {
    my ($cfg, $order) = @_;
    my $amount = Stmill::Order::plain_amount($order->{totals}{grand});
    my @fields = (
        [ x_Login       => $cfg->{processor_login} ],
        [ x_Amount      => $amount ],
        [ x_Invoice_Num => $order->{invoice} ],
        [ x_Cust_ID     => substr($order->{customer_email} // $order->{invoice}, 0, 20) ],
        [ x_Show_Form   => 'PAYMENT_FORM' ],
    );
    # The fingerprint ties login, amount and invoice to the transaction key,
    # which stays on the server: the processor refuses them changed.
    if (length $cfg->{processor_key}) {
        # The invoice number's digits are the sequence, so the invoice is signed too.
        (my $sequence = $order->{invoice}) =~ s/\D//g;
        my $timestamp = time;
        push @fields, [ x_FP_Sequence => $sequence ], [ x_FP_Timestamp => $timestamp ],
          [ x_FP_Hash => Stmill::Order::handoff_fingerprint($cfg->{processor_key}, $cfg->{processor_login},
                $sequence, $timestamp, $amount) ];
    }
    my $extra = '';
    if ($cfg->{processor_version} =~ /\A3/) {
        push @fields, [ x_Version => '3.0' ];
        $extra = $cfg->{processor_optional};
    }
    return (\@fields, $extra);
}

sub secure_service_fields {
    my ($cfg, $order) = @_;
    return [
        [ store_name          => $cfg->{catalog_name} ],
        [ order_email         => $cfg->{order_email} ],
        [ invoice             => $order->{invoice} ],
        [ amount              => Stmill::Order::plain_amount($order->{totals}{grand}) ],
        [ redirect            => $cfg->{secure_redirect} ],
        [ encrypt             => $cfg->{secure_encrypt} ],
        [ accept_credit_cards => $cfg->{secure_accept_cards} ],
        [ accept_checks       => $cfg->{secure_accept_checks} ],
        [ version             => $cfg->{interrupt_comp} ],
    ];
}

# ---------------------------------------------------------------------------
# Search

sub search {
    my ($cfg, $state, $request) = @_;
    my $keywords = Stmill::CGI::param($request, 'keywords');
    $keywords = '' unless defined $keywords;
    $keywords = substr($keywords, 0, 200);
    my @words = Stmill::Search::keywords($keywords);
    my $found = Stmill::Search::search_items($cfg->{base_dir}, $cfg->{extension}, $cfg->{catalog_name}, @words);
    my $items = @$found ? read_items($cfg) : undef;
    my @results = map {
        my $file = substr($_->{page}, length 'items/');
        my ($counter) = $file =~ /\Aitem(\d+)/;
        my $item = $items && defined $counter ? $items->{ $counter + 0 } : undef;
        my $thumbnail = defined $counter && -f "$cfg->{base_dir}/images/sm-item$counter.jpg"
          ? $cfg->{catalog_url} . "images/sm-item$counter.jpg" : undef;
        { title => $_->{title},
          link => $cfg->{use_cookies} ? $cfg->{search_url} . $file : Stmill::HTML::page_link($cfg, $state, $_->{page}),
          (defined $item && $item->{price_cents} ? (price_cents => $item->{price_cents}) : ()),
          (defined $thumbnail ? (thumbnail => $thumbnail) : ()) }
    } @$found;
    respond(body => Stmill::HTML::search_page($cfg, $state, $keywords, \@results));
    return;
}

# ---------------------------------------------------------------------------
# The buttons

sub view_cart {
    my ($cfg, $state, undef, $items) = @_;
    show_cart($cfg, $state, $items, 'view');
    return;
}

sub choose_quantities {
    my ($cfg, $state, undef, $items) = @_;
    show_cart($cfg, $state, $items, 'change');
    return;
}

sub choose_deletions {
    my ($cfg, $state, undef, $items) = @_;
    show_cart($cfg, $state, $items, 'delete');
    return;
}

sub continue_shopping {
    my ($cfg, $state) = @_;
    go_to_page($cfg, $state, $state->{page});
    return;
}

sub return_to_front_page {
    my ($cfg, $state) = @_;
    go_to_page($cfg, $state, $cfg->{front_page});
    return;
}

# Every button that posts to the script and the sub that answers it, called
# with ($cfg, $state, $request, $items). A request is answered by the first
# button of this list it carries (a submit button posts its name, an image
# button name.x and name.y); an order form sent without its button counts as
# pressed when the request carries one of its fields (fields: the $cfg key
# of the form's field list). items: the answer needs the item list, which is read before
# anything is answered when any button the request carries needs it. A
# request that carries no button gets its page.
#
# changes: the button changes the cart or takes the order, so it is accepted
# only by POST and with the cart's token ("static": an add from the store's
# static pages, which carry no token, is accepted too, but only into the
# cookie's cart or a fresh one).
my @Buttons = (
    { name => 'add_to_cart_button',            items => 1, changes => 'static', answer => \&add_to_cart },
    { name => 'submit_quantity_change_button', items => 1, changes => 1, answer => \&change_quantities },
    { name => 'submit_deletion_button',        items => 1, changes => 1, answer => \&delete_items },
    { name => 'change_quantity_button',        items => 1, answer => \&choose_quantities },
    { name => 'delete_items_button',           items => 1, answer => \&choose_deletions },
    { name => 'modify_cart_button',            items => 1, answer => \&view_cart },
    { name => 'continue_shopping_button',      items => 0, answer => \&continue_shopping },
    { name => 'return_to_frontpage_button',    items => 0, answer => \&return_to_front_page },
    { name => 'final_order_form_button',       items => 1, changes => 1, fields => 'final_fields',
      answer => \&final_form_submitted },
    { name => 'initial_order_form_button',     items => 1, changes => 1, fields => 'initial_fields',
      answer => \&initial_form_submitted },
    { name => 'order_form_button',             items => 1, answer => \&start_order },
    { name => 'search_request_button',         items => 0, answer => \&search },
);

# The buttons the request carries, in the order of the list.
sub pressed_buttons {
    my ($cfg, $request) = @_;
    return grep {
        Stmill::CGI::button_pressed($request, $_->{name})
          || ($_->{fields} && request_has_field($request, $cfg->{ $_->{fields} }))
    } @Buttons;
}

# ---------------------------------------------------------------------------
# The request

# True when a request without the cart's token comes from the store itself:
# no Origin header (older browsers), or the origin of the store's pages or of
# this script. A page of another site cannot put things into a cart.
sub from_the_store {
    my ($cfg) = @_;
    my $origin = $ENV{HTTP_ORIGIN};
    return 1 unless defined $origin && length $origin;
    $origin = lc $origin;
    my @allowed;
    for my $url ($cfg->{catalog_url}, $cfg->{order_script_url}) {
        push @allowed, lc $1 if defined $url && $url =~ m{\A(https?://[^/?#]+)}i;
    }
    if (defined $ENV{HTTP_HOST} && length $ENV{HTTP_HOST}) {
        my $https = defined $ENV{HTTPS} && lc($ENV{HTTPS}) ne 'off' && length $ENV{HTTPS};
        push @allowed, lc(($https ? 'https://' : 'http://') . $ENV{HTTP_HOST});
    }
    return scalar grep { $_ eq $origin } @allowed;
}

# Loads the cart under its lock; a cart that became an order is only read
# back for a repeated order submission, every other request starts afresh.
sub open_cart {
    my ($cfg, $cart_id) = @_;
    my $state = { cart_id => $cart_id, cart => Stmill::Order::empty_cart(), exists => 0 };
    return $state unless Stmill::Order::cart_exists($cfg->{carts_dir}, $cart_id);
    $state->{locked} = Stmill::Order::lock_cart($cfg->{carts_dir}, $cart_id);
    $state->{cart} = Stmill::Order::load_cart($cfg->{carts_dir}, $cart_id);
    $state->{exists} = Stmill::Order::cart_exists($cfg->{carts_dir}, $cart_id);
    # A cart from before carts had tokens gets one, so its shopper can check out.
    Stmill::Order::save_cart($cfg->{carts_dir}, $cart_id, $state->{cart})
      if $state->{exists} && $state->{locked} && !Stmill::CGI::valid_cart_id($state->{cart}{token});
    return $state;
}

sub fresh_state {
    my ($cfg, $state) = @_;
    my $page = $state->{page};
    %$state = (cart_id => Stmill::CGI::new_cart_id(), cart => Stmill::Order::empty_cart(), exists => 0,
        page => $page);
    return $state;
}

sub main {
    my $cfg = load_settings();
    my $request = Stmill::CGI::read_request();
    if ($request->{error}) {
        refuse($cfg, '413 Payload Too Large', 'Request Refused', 'The request is too large.');
        return;
    }
    my $method = uc($ENV{REQUEST_METHOD} || 'GET');

    # The cart: from the cookie alone in cookie mode (a cart_id in the query
    # or body is ignored there), from the cart_id field otherwise. A cart id
    # that is not a well-formed random id is refused; a well-formed one that
    # names no stored cart starts a new cart under a new id, so nobody can
    # pick the id of somebody else's cart in advance.
    my $cart_id;
    if ($cfg->{use_cookies}) {
        my $cookie = Stmill::CGI::parse_cookies($ENV{HTTP_COOKIE})->{$CookieName};
        $cart_id = $cookie if Stmill::CGI::valid_cart_id($cookie);
    } else {
        my $posted_id = Stmill::CGI::param($request, 'cart_id');
        $posted_id = '' if !defined $posted_id || $posted_id eq '%%cart_id%%';
        if (length $posted_id && !Stmill::CGI::valid_cart_id($posted_id)) {
            refuse($cfg, '400 Bad Request', 'Shopping Cart Not Found', 'The shopping cart identifier is not valid.');
            return;
        }
        $cart_id = $posted_id if length $posted_id;
    }

    my $page = Stmill::CGI::param($request, 'page');
    $page = '' if !defined $page || $page eq '%%page%%';
    if (length $page && !Stmill::CGI::valid_page_name($page, $cfg->{front_page}, $cfg->{extension})) {
        refuse($cfg, '400 Bad Request', 'Page Not Found', 'That page is not part of this store.');
        return;
    }
    $page = $cfg->{front_page} unless length $page;

    my @pressed = pressed_buttons($cfg, $request);
    my $button = $pressed[0];
    my $state = defined $cart_id ? open_cart($cfg, $cart_id) : { cart => Stmill::Order::empty_cart(), exists => 0 };
    $state->{page} = $page;
    fresh_state($cfg, $state) unless $state->{exists};
    $state->{token_ok} = $state->{exists}
      && Stmill::Order::token_matches($state->{cart}, Stmill::CGI::param($request, 'cart_token'))
      && $method eq 'POST';
    ($CookieConfig, $CookieState) = ($cfg, $state);

    # Cart changes and order steps: POST with the cart's token only.
    if ($button && $button->{changes}) {
        if ($method ne 'POST') {
            undef $CookieState;    # a refusal changes nothing, the cookie included
            respond(status => '405 Method Not Allowed', headers => ['Allow: POST'],
                body => Stmill::HTML::message_page($cfg, $state, 'Request Refused',
                    'Your cart can only be changed, and an order placed, with the buttons of the store\'s pages. '
                      . 'Nothing was changed.'));
            return;
        }
        if (!$state->{token_ok}) {
            if ($button->{changes} ne 'static' || !from_the_store($cfg)) {
                undef $CookieState;
                respond(status => '403 Forbidden',
                    body => Stmill::HTML::message_page($cfg, undef, 'Request Refused',
                        'This request did not come from your shopping cart\'s own pages, so nothing was changed. '
                          . 'Please open your cart and try again.'));
                return;
            }
            # An add from a static page: into the cookie's cart, or a fresh one.
            if (!$cfg->{use_cookies} || $state->{cart}{ordered}) {
                undef $state->{locked};
                fresh_state($cfg, $state);
            }
        }
    }
    # A cart that became an order answers a repeated order submission with
    # its confirmation; for everything else the shopper starts a new cart.
    if ($state->{cart}{ordered}) {
        if ($button && $button->{fields}) {
            my $items = read_items($cfg) or return fail($cfg, $state, 'Store Unavailable',
                'The store\'s item list is missing. Please try again later.');
            show_confirmation_again($cfg, $state, $items);
            return;
        }
        undef $state->{locked};
        fresh_state($cfg, $state);
    }

    my $items = {};
    if (grep { $_->{items} } @pressed) {
        $items = read_items($cfg);
        if (!$items) {
            fail($cfg, $state, 'Store Unavailable', 'The store\'s item list is missing. Please try again later.');
            return;
        }
    }

    if ($button) {
        $button->{answer}->($cfg, $state, $request, $items);
    } else {
        serve_page($cfg, $state, $state->{page});
    }
    return;
}

my $ok = eval { main(); 1 };
if (!$ok) {
    my $error = $@;
    warn "stmill: $error";
    print "Status: 500 Internal Server Error\r\nContent-Type: text/html; charset=utf-8\r\n\r\n",
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Error</title></head><body>",
      "<p>The order script could not complete your request. Please try again later.</p></body></html>\n";
}
