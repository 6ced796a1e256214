# Storemill order scripts: the store's item list, carts, totals and orders.
#
# Money is handled in whole cents (integers) so that sums and comparisons are
# exact; texts are converted once, when they are read.
# The generator installs this library under a fixed file name, not a module path.
package Stmill::Order;    ## no critic (Modules::RequireFilenameMatchesPackage)

use strict;
use warnings;
use Fcntl qw(:flock O_RDWR O_WRONLY O_CREAT O_EXCL);
use File::Spec;

# ---------------------------------------------------------------------------
# Numbers and money

# Cents of a decimal text such as "4.95", "1,234.50", "-1.5" or "7"; undef when
# the text is not such a number. A third decimal rounds half away from zero.
sub parse_cents {
    my ($text) = @_;
    return unless defined $text;
    $text =~ s/\A\s+|\s+\z//g;
    $text =~ s/,//g;
    return unless $text =~ /\A([+-]?)(\d*)(?:\.(\d*))?\z/;
    my ($sign, $whole, $fraction) = ($1, $2, defined $3 ? $3 : '');
    return unless length($whole) || length($fraction);
    $whole = 0 unless length $whole;
    $fraction .= '000';
    my $cents = $whole * 100 + substr($fraction, 0, 2);
    $cents += 1 if substr($fraction, 2, 1) >= 5;
    return $sign eq '-' ? -$cents : $cents;
}

# A plain number text ("0.5", "12"); undef when the text is not a number.
sub parse_number {
    my ($text) = @_;
    return unless defined $text;
    $text =~ s/\A\s+|\s+\z//g;
    $text =~ s/,//g;
    return unless $text =~ /\A[+-]?(?:\d+(?:\.\d*)?|\.\d+)\z/;
    return $text + 0;
}

# "1234.5" style text of cents, without grouping: the form payment services take.
sub plain_amount {
    my ($cents) = @_;
    my $sign = $cents < 0 ? '-' : '';
    $cents = abs $cents;
    return sprintf('%s%d.%02d', $sign, int($cents / 100), $cents % 100);
}

# Cents written "#,##0.00".
sub group_amount {
    my ($cents) = @_;
    my $text = plain_amount($cents);
    my ($sign, $whole, $fraction) = $text =~ /\A(-?)(\d+)\.(\d\d)\z/;
    1 while $whole =~ s/\A(\d+)(\d{3})/$1,$2/;
    return "$sign$whole.$fraction";
}

# Money text with the currency symbol before ("$1,234.50") or after the
# amount ("1,234.50 EUR").
sub format_money {
    my ($cents, $symbol, $placement) = @_;
    my $amount = group_amount($cents);
    $symbol = '' unless defined $symbol;
    return defined $placement && $placement eq 'back' ? "$amount $symbol" : "$symbol$amount";
}

# Rounds a non-negative or negative amount of cents to a whole cent, halves
# away from zero; the small allowance absorbs binary fractions of decimal rates.
sub round_cents {
    my ($value) = @_;
    return $value < 0 ? -int(-$value + 0.5 + 1e-7) : int($value + 0.5 + 1e-7);
}

# ---------------------------------------------------------------------------
# The item list
#
# The generation run writes stmill_items.txt next to the scripts. The cart
# takes names, prices, weights and option price differences only from there,
# never from what a page posts. Format (UTF-8 text, one item per line, fields
# separated by one TAB character, line ends LF or CR LF):
#
#   counter  name  catalog number  category  weight  price  [option  value  price difference] ...
#
# - Lines that are empty or begin with "#" are ignored.
# - counter: the item's counter (digits). name, catalog number, category: the
#   texts exactly as the item's add-to-cart field carries them, category being
#   the category name, or category name + "," + sub category name.
# - weight, price: plain decimal numbers ("0.5", "4.95"); an empty catalog
#   number or weight field is allowed (weight then counts 0).
# - After the sixth field come zero or more option groups of three fields:
#   option name, option value, price difference (plain decimal, may be
#   negative, "0" for none). The triples of one option stand together, and the
#   options come in the order in which the item page numbers its selects
#   (option|1|counter, option|2|counter, ...: distinct option names in
#   ascending order), so option u is the u-th distinct option name of the line.
# - No field holds a TAB, CR or LF; the writer turns each into a blank.
#   Texts are compared with runs of blanks collapsed and the ends trimmed.

sub item_list_name { return 'stmill_items.txt' }

sub normalize_text {
    my ($text) = @_;
    return '' unless defined $text;
    $text =~ s/\s+/ /g;
    $text =~ s/\A | \z//g;
    return $text;
}

# Reads the item list. Returns (\%items_by_counter, undef) or (undef, reason).
sub read_item_list {
    my ($path) = @_;
    open(my $fh, '<:raw', $path) or return (undef, "the item list $path cannot be read: $!");
    my %items;
    my $line_number = 0;
    while (my $line = <$fh>) {
        $line_number++;
        $line =~ s/\r?\n\z//;
        next if $line =~ /\A\s*\z/ || $line =~ /\A#/;
        my @fields = split /\t/, $line, -1;
        if (@fields < 6 || (@fields - 6) % 3 != 0) {
            close $fh;
            return (undef, "line $line_number of the item list is malformed");
        }
        my ($counter, $name, $catalog_number, $category, $weight, $price) = @fields[0 .. 5];
        my $price_cents = parse_cents($price);
        my $weight_value = length(normalize_text($weight)) ? parse_number($weight) : 0;
        if ($counter !~ /\A\d+\z/ || !defined $price_cents || !defined $weight_value) {
            close $fh;
            return (undef, "line $line_number of the item list is malformed");
        }
        my (@options, %option_index);
        for (my $i = 6; $i < @fields; $i += 3) {
            my ($option, $value, $difference) = @fields[$i .. $i + 2];
            my $difference_cents = parse_cents($difference);
            if (!defined $difference_cents) {
                close $fh;
                return (undef, "line $line_number of the item list has a malformed price difference");
            }
            $option = normalize_text($option);
            if (!exists $option_index{$option}) {
                push @options, { name => $option, values => [] };
                $option_index{$option} = $#options;
            }
            push @{ $options[ $option_index{$option} ]{values} },
              { value => normalize_text($value), difference_cents => $difference_cents };
        }
        $items{ $counter + 0 } = {
            counter        => $counter + 0,
            name           => normalize_text($name),
            catalog_number => normalize_text($catalog_number),
            category       => normalize_text($category),
            weight         => $weight_value,
            price_cents    => $price_cents,
            options        => \@options,
        };
    }
    close $fh;
    return (\%items, undef);
}

# Splits the name of an add-to-cart field,
# "item-" counter "|" name "|" catalog number "|" category "|" weight "|" price,
# into its parts; undef when it is not such a name. The catalog number may
# itself hold "|" (names and categories cannot).
sub parse_item_field {
    my ($field) = @_;
    return unless defined $field && $field =~ /\Aitem-(\d+)\|(.*)\z/s;
    my ($counter, $rest) = ($1, $2);
    my @parts = split /\|/, $rest, -1;
    return if @parts < 5;
    return {
        counter        => $counter + 0,
        name           => $parts[0],
        catalog_number => join('|', @parts[1 .. $#parts - 3]),
        category       => $parts[-3],
        weight         => $parts[-2],
        price          => $parts[-1],
    };
}

# Checks an add-to-cart field against the item list. Returns the list's item,
# or (undef, reason) when the field names no listed item or any of its name,
# catalog number, category, weight or price differs from the list.
sub match_item_field {
    my ($items, $field) = @_;
    # The item is identified by its counter; the texts between the counter and
    # the weight are compared as a whole with the item list's, so a "|" (or a
    # quote or ampersand the page escaped) inside a name, catalog number or
    # category neither breaks the field nor blocks the purchase.
    return (undef, 'not an item field')
      unless defined $field && $field =~ /\Aitem-(\d+)\|(.*)\|([^|]*)\|([^|]*)\z/s;
    my ($counter, $texts, $weight_text, $price_text) = ($1, $2, $3, $4);
    my $item = $items->{ $counter + 0 } or return (undef, 'the item is not in the catalog');
    return (undef, "the item's name, catalog number or category differs from the catalog")
      unless field_texts($texts) eq field_texts(join '|', @{$item}{qw(name catalog_number category)});
    my $posted = { price => $price_text, weight => $weight_text };
    my $price = parse_cents($posted->{price});
    return (undef, "the item's price differs from the catalog")
      unless defined $price && $price == $item->{price_cents};
    my $weight = length(normalize_text($posted->{weight})) ? parse_number($posted->{weight}) : 0;
    return (undef, "the item's weight differs from the catalog")
      unless defined $weight && abs($weight - $item->{weight}) < 1e-9;
    return ($item, undef);
}

# Texts of an add-to-cart field compared without regard to runs of blanks and
# blanks around the separators.
sub field_texts {
    my ($text) = @_;
    $text = normalize_text($text);
    $text =~ s/ ?\| ?/|/g;
    return $text;
}

# Checks the option choices posted for an item (select "option|u|counter",
# value "option value|price difference"). $posted maps u to the posted value.
# Every option of the item must be chosen with a listed value and its listed
# price difference. Returns (\@values_in_option_order, undef) or (undef, reason).
sub match_options {
    my ($item, $posted) = @_;
    my @chosen;
    my $u = 0;
    for my $option (@{ $item->{options} }) {
        $u++;
        my $text = $posted->{$u};
        return (undef, "no choice was made for $option->{name}") unless defined $text;
        my ($value, $difference) = $text =~ /\A(.*)\|([^|]*)\z/s;
        return (undef, "the choice for $option->{name} is malformed") unless defined $value;
        my $difference_cents = parse_cents($difference);
        my ($match) = grep {
            $_->{value} eq normalize_text($value)
              && defined $difference_cents && $_->{difference_cents} == $difference_cents
        } @{ $option->{values} };
        return (undef, "the choice for $option->{name} differs from the catalog") unless $match;
        push @chosen, $match->{value};
    }
    for my $key (keys %$posted) {
        return (undef, 'a choice was posted for an option the item does not have')
          if $key !~ /\A\d+\z/ || $key < 1 || $key > @{ $item->{options} };
    }
    return (\@chosen, undef);
}

# A quantity the shopper may order: 1 to 9999.
sub valid_quantity {
    my ($text) = @_;
    return defined $text && $text =~ /\A\s*0*([1-9]\d{0,3})\s*\z/ ? $1 + 0 : undef;
}

# ---------------------------------------------------------------------------
# Carts
#
# A cart is the file carts/<cart id>.cart (the id is 32 random hex digits, so
# the name cannot be guessed). Lines, fields separated by TAB, with "\\", "\t",
# "\n" and "\r" escaped:
#   stmill-cart 1                       (first line, format marker)
#   item   counter  quantity  [chosen option value] ...   (in option order)
#   field  field code  value            (entries of the initial order form)
# Prices are never stored: they are looked up in the item list when shown.

sub escape_field {
    my ($text) = @_;
    $text = '' unless defined $text;
    $text =~ s/\\/\\\\/g;
    $text =~ s/\t/\\t/g;
    $text =~ s/\n/\\n/g;
    $text =~ s/\r/\\r/g;
    return $text;
}

sub unescape_field {
    my ($text) = @_;
    my %map = (t => "\t", n => "\n", r => "\r", '\\' => '\\');
    $text =~ s/\\([tnr\\])/$map{$1}/g;
    return $text;
}

sub cart_path {
    my ($carts_dir, $id) = @_;
    die "invalid cart id\n" unless Stmill::CGI::valid_cart_id($id);
    return "$carts_dir/$id.cart";
}

sub cart_exists {
    my ($carts_dir, $id) = @_;
    return Stmill::CGI::valid_cart_id($id) && -f cart_path($carts_dir, $id) ? 1 : 0;
}

sub empty_cart { return { lines => [], fields => [], billing_codes => [], token => '', ordered => '' } }

sub load_cart {
    my ($carts_dir, $id) = @_;
    my $cart = empty_cart();
    my $path = cart_path($carts_dir, $id);
    open(my $fh, '<:raw', $path) or return $cart;
    my @lines = <$fh>;
    close $fh;
    my $header = shift @lines;
    if (defined $header && $header =~ /\Astmill-cart\t1\r?\n?\z/) {
        for my $line (@lines) {
            $line =~ s/\r?\n\z//;
            my @fields = map { unescape_field($_) } split /\t/, $line, -1;
            my $kind = shift @fields;
            next unless defined $kind;
            if ($kind eq 'item' && @fields >= 2 && $fields[0] =~ /\A\d+\z/ && valid_quantity($fields[1])) {
                push @{ $cart->{lines} },
                  { counter => $fields[0] + 0, quantity => valid_quantity($fields[1]),
                    options => [ @fields[2 .. $#fields] ] };
            } elsif ($kind eq 'field' && @fields == 2) {
                push @{ $cart->{fields} }, [@fields];
            } elsif ($kind eq 'billing' && @fields == 1) {
                push @{ $cart->{billing_codes} }, $fields[0];
            } elsif ($kind eq 'token' && @fields == 1 && Stmill::CGI::valid_cart_id($fields[0])) {
                $cart->{token} = $fields[0];
            } elsif ($kind eq 'ordered' && @fields == 1 && $fields[0] =~ /\A[0-9A-Za-z\-]{1,40}\z/) {
                $cart->{ordered} = $fields[0];
            }
        }
    }
    return $cart;
}

# Writes the cart through a temporary file and a rename, so a reader never
# sees half a cart. The caller holds the cart's lock (lock_cart). The file is
# the script user's alone (0600) whatever the server's umask.
sub save_cart {
    my ($carts_dir, $id, $cart) = @_;
    my ($dir_ok, $dir_why) = ensure_private_dir($carts_dir);
    return (0, $dir_why) unless $dir_ok;
    my $path = cart_path($carts_dir, $id);
    my $temporary = "$path.tmp$$";
    $cart->{token} = new_token() unless Stmill::CGI::valid_cart_id($cart->{token});
    my $text = "stmill-cart\t1\ntoken\t$cart->{token}\n";
    $text .= "ordered\t$cart->{ordered}\n" if length $cart->{ordered};
    for my $line (@{ $cart->{lines} }) {
        $text .= join("\t", 'item', $line->{counter}, $line->{quantity},
            map { escape_field($_) } @{ $line->{options} }) . "\n";
    }
    for my $field (@{ $cart->{fields} }) {
        $text .= join("\t", 'field', escape_field($field->[0]), escape_field($field->[1])) . "\n";
    }
    $text .= join("\t", 'billing', escape_field($_)) . "\n" for @{ $cart->{billing_codes} || [] };
    unlink $temporary;
    sysopen(my $fh, $temporary, O_WRONLY | O_CREAT | O_EXCL, 0600) or return (0, "cannot write the cart: $!");
    chmod 0600, $temporary;
    binmode $fh;
    print {$fh} $text;
    close $fh or return (0, "cannot write the cart: $!");
    rename($temporary, $path) or do { unlink $temporary; return (0, "cannot store the cart: $!") };
    return (1);
}

sub delete_cart {
    my ($carts_dir, $id) = @_;
    unlink cart_path($carts_dir, $id);
    return;
}

# A new per-cart token: the scripts put it in their own forms, and every
# checkout step and cart change must carry it back.
sub new_token { return Stmill::CGI::new_cart_id() }

# True when the posted token is the cart's (compared in constant time).
sub token_matches {
    my ($cart, $posted) = @_;
    my $token = $cart->{token};
    return 0 unless Stmill::CGI::valid_cart_id($token) && defined $posted && length($posted) == length($token);
    my $difference = 0;
    $difference |= ord(substr($token, $_, 1)) ^ ord(substr($posted, $_, 1)) for 0 .. length($token) - 1;
    return $difference == 0 ? 1 : 0;
}

# Takes the cart's exclusive lock (carts/<id>.lock, 0600) and answers its
# handle: while it is held, no other request reads, changes or renames that
# cart. The lock ends when the handle is closed (at the latest when the
# script ends). Undef when the lock file cannot be made.
sub lock_cart {
    my ($carts_dir, $id) = @_;
    my ($ok) = ensure_private_dir($carts_dir);
    return unless $ok;
    my $path = cart_path($carts_dir, $id);
    sysopen(my $fh, "$path.lock", O_RDWR | O_CREAT, 0600) or return;
    flock($fh, LOCK_EX) or return;
    return $fh;
}

# Adds a quantity of an item with its chosen options; the same item with the
# same options adds to its existing line.
sub add_to_cart {
    my ($cart, $counter, $quantity, $options) = @_;
    for my $line (@{ $cart->{lines} }) {
        next unless $line->{counter} == $counter && join("\t", @{ $line->{options} }) eq join("\t", @$options);
        $line->{quantity} = $line->{quantity} + $quantity > 9999 ? 9999 : $line->{quantity} + $quantity;
        return;
    }
    push @{ $cart->{lines} }, { counter => $counter, quantity => $quantity, options => [@$options] };
    return;
}

# Removes carts not changed for the given number of days. Runs at most once
# an hour (a stamp file in the carts directory records the last run).
sub remove_old_carts {
    my ($carts_dir, $days, $now) = @_;
    $now = time unless defined $now;
    $days = 1 unless defined $days && $days =~ /\A\d+(?:\.\d+)?\z/ && $days > 0;
    my $stamp = "$carts_dir/.last_cleanup";
    my @stat = stat $stamp;
    return 0 if @stat && $now - $stat[9] < 3600 && $stat[9] <= $now;
    if (sysopen my $touch, $stamp, O_WRONLY | O_CREAT, 0600) { close $touch }
    utime $now, $now, $stamp;
    opendir(my $dh, $carts_dir) or return 0;
    my $removed = 0;
    for my $name (readdir $dh) {
        next unless $name =~ /\A([0-9a-f]{32})\.cart(\.tmp\d+|\.lock)?\z/;
        my ($id, $suffix) = ($1, $2 // '');
        # A lock file goes with its cart: only when the cart is old or gone.
        my $cart = "$carts_dir/$id.cart";
        my @file = $suffix eq '.lock' && -e $cart ? stat $cart : stat "$carts_dir/$name";
        next unless @file;
        if ($now - $file[9] > $days * 86400) {
            $removed++ if unlink("$carts_dir/$name") && $name !~ /\.lock\z/;
        }
    }
    closedir $dh;
    return $removed;
}

# The cart's lines priced from the item list: each { item, quantity, options
# => [[option name, value, difference cents]], unit_cents, total_cents,
# weight }. Lines whose item or options are no longer in the list are left out
# (second result: how many).
sub priced_lines {
    my ($items, $cart) = @_;
    my (@priced, $dropped);
    $dropped = 0;
  LINE:
    for my $line (@{ $cart->{lines} }) {
        my $item = $items->{ $line->{counter} };
        if (!$item || @{ $line->{options} } != @{ $item->{options} }) {
            $dropped++;
            next;
        }
        my $unit = $item->{price_cents};
        my @options;
        for my $u (0 .. $#{ $item->{options} }) {
            my $option = $item->{options}[$u];
            my ($value) = grep { $_->{value} eq $line->{options}[$u] } @{ $option->{values} };
            if (!$value) {
                $dropped++;
                next LINE;
            }
            $unit += $value->{difference_cents};
            push @options, [ $option->{name}, $value->{value}, $value->{difference_cents} ];
        }
        push @priced, {
            item        => $item,
            quantity    => $line->{quantity},
            options     => \@options,
            unit_cents  => $unit,
            total_cents => $unit * $line->{quantity},
            weight      => $item->{weight},
        };
    }
    return (\@priced, $dropped);
}

# ---------------------------------------------------------------------------
# Shipping, tax and totals

# Splits a list written as "a","b","c" (the form the order-form field lists
# and tax locations have in the setup file) into its texts.
sub parse_quoted_list {
    my ($text) = @_;
    return () unless defined $text;
    my @values;
    push @values, $1 while $text =~ /"([^"]*)"/g;
    return @values;
}

# Shipping charge in cents. Each band is "price range|unit range|weight
# range|amount", only the range of its basis filled ("low-high"), the amount
# followed by "%" when it is a percentage of the items' total. The first band
# whose range holds the order's value (bounds included) applies; an order
# outside every band ships free.
sub shipping_cents {
    my ($bands, $subtotal_cents, $units, $weight) = @_;
    for my $band (@{ $bands || [] }) {
        my @fields = split /\|/, $band, -1;
        next unless @fields == 4;
        my $amount = $fields[3];
        my $percent = $amount =~ s/%\z// ? 1 : 0;
        for my $basis (0 .. 2) {
            next unless length $fields[$basis];
            my ($low, $high) = $fields[$basis] =~ /\A\s*([0-9.]+)\s*-\s*(-?[0-9.]+)\s*\z/ or last;
            my $inside;
            if ($basis == 0) {
                my $low_cents = parse_cents($low);
                my $high_cents = parse_cents($high);
                last unless defined $low_cents && defined $high_cents;
                $inside = $subtotal_cents >= $low_cents && $subtotal_cents <= $high_cents;
            } else {
                my $value = $basis == 1 ? $units : $weight;
                $inside = $value >= $low - 1e-9 && $value <= $high + 1e-9;
            }
            last unless $inside;
            if ($percent) {
                my $rate = parse_number($amount);
                return defined $rate ? round_cents($subtotal_cents * $rate / 100) : 0;
            }
            my $cents = parse_cents($amount);
            return defined $cents ? $cents : 0;
        }
    }
    return 0;
}

# The states of the United States and the provinces and territories of
# Canada by their postal abbreviations: a place is the same whether it is
# written with its abbreviation or its full name.
our %PlaceNames = (
    al => 'alabama', ak => 'alaska', az => 'arizona', ar => 'arkansas', ca => 'california', co => 'colorado',
    ct => 'connecticut', de => 'delaware', dc => 'district of columbia', fl => 'florida', ga => 'georgia',
    hi => 'hawaii', id => 'idaho', il => 'illinois', in => 'indiana', ia => 'iowa', ks => 'kansas',
    ky => 'kentucky', la => 'louisiana', me => 'maine', md => 'maryland', ma => 'massachusetts',
    mi => 'michigan', mn => 'minnesota', ms => 'mississippi', mo => 'missouri', mt => 'montana',
    ne => 'nebraska', nv => 'nevada', nh => 'new hampshire', nj => 'new jersey', nm => 'new mexico',
    ny => 'new york', nc => 'north carolina', nd => 'north dakota', oh => 'ohio', ok => 'oklahoma',
    or => 'oregon', pa => 'pennsylvania', ri => 'rhode island', sc => 'south carolina', sd => 'south dakota',
    tn => 'tennessee', tx => 'texas', ut => 'utah', vt => 'vermont', va => 'virginia', wa => 'washington',
    wv => 'west virginia', wi => 'wisconsin', wy => 'wyoming', pr => 'puerto rico', gu => 'guam',
    vi => 'virgin islands', as => 'american samoa', mp => 'northern mariana islands',
    ab => 'alberta', bc => 'british columbia', mb => 'manitoba', nb => 'new brunswick',
    nl => 'newfoundland and labrador', ns => 'nova scotia', nt => 'northwest territories', nu => 'nunavut',
    on => 'ontario', pe => 'prince edward island', qc => 'quebec', sk => 'saskatchewan', yt => 'yukon',
);

# A place as it is compared: lower case, blanks collapsed and trimmed, a
# trailing period dropped, an abbreviation written as the full name.
sub place_key {
    my ($text) = @_;
    my $key = lc normalize_text($text);
    $key =~ s/\s*\.+\z//;
    $key =~ s/\A(\w)\.\s?(\w)\z/$1$2/;    # "M.I" after the trailing period went
    return exists $PlaceNames{$key} ? $PlaceNames{$key} : $key;
}

# True when the entry of the tax field is one of the tax locations, compared
# without regard to case, surrounding blanks or a trailing period, and with a
# state's or province's abbreviation and full name taken as the same place.
sub tax_location_matches {
    my ($entry, $locations) = @_;
    return 0 unless defined $entry;
    my $wanted = place_key($entry);
    return 0 unless length $wanted;
    for my $location (@{ $locations || [] }) {
        return 1 if place_key($location) eq $wanted;
    }
    return 0;
}

# Totals of an order in cents: { subtotal, units, weight, shipping, tax, grand }.
# $settings: shipping_enabled, shipping_bands, tax_enabled, tax_rate (0.07 for
# 7%), tax_locations, tax_entry (the shopper's entry in the tax field),
# tax_after_shipping.
sub order_totals {
    my ($lines, $settings) = @_;
    my ($subtotal, $units, $weight) = (0, 0, 0);
    for my $line (@$lines) {
        $subtotal += $line->{total_cents};
        $units    += $line->{quantity};
        $weight   += $line->{weight} * $line->{quantity};
    }
    my $shipping = $settings->{shipping_enabled}
      ? shipping_cents($settings->{shipping_bands}, $subtotal, $units, $weight) : 0;
    my $tax = 0;
    if ($settings->{tax_enabled} && tax_location_matches($settings->{tax_entry}, $settings->{tax_locations})) {
        my $rate = parse_number($settings->{tax_rate});
        my $base = $settings->{tax_after_shipping} ? $subtotal + $shipping : $subtotal;
        $tax = round_cents($base * $rate) if defined $rate && $rate > 0;
    }
    return {
        subtotal => $subtotal,
        units    => $units,
        weight   => $weight,
        shipping => $shipping,
        tax      => $tax,
        grand    => $subtotal + $shipping + $tax,
    };
}

# ---------------------------------------------------------------------------
# Private directories, order records, billing protection

# Makes sure a directory exists and refuses web access: an .htaccess for
# Apache (both configuration dialects) and an empty index page against
# directory listings on other servers.
sub ensure_private_dir {
    my ($dir) = @_;
    if (!-d $dir) {
        # The records directory may lie below folders that are not there yet.
        my ($parent) = $dir =~ m{\A(.+)[\\/][^\\/]+\z};
        ensure_parent_dir($parent) if defined $parent;
        mkdir $dir, 0700 or return (0, "cannot create $dir: $!");
        chmod 0700, $dir;
    }
    my $htaccess = "$dir/.htaccess";
    if (!-e $htaccess) {
        sysopen(my $fh, $htaccess, O_WRONLY | O_CREAT, 0600) or return (0, "cannot write $htaccess: $!");
        print {$fh} "# Order scripts' private files: never served to visitors.\n",
          "<IfModule mod_authz_core.c>\n  Require all denied\n</IfModule>\n",
          "<IfModule !mod_authz_core.c>\n  Order deny,allow\n  Deny from all\n</IfModule>\n";
        close $fh;
    }
    my $index = "$dir/index.html";
    if (!-e $index) {
        if (sysopen(my $fh, $index, O_WRONLY | O_CREAT, 0600)) { close $fh }
    }
    return (1);
}

sub ensure_parent_dir {
    my ($dir) = @_;
    return if -d $dir || !length $dir;
    my ($parent) = $dir =~ m{\A(.+)[\\/][^\\/]+\z};
    ensure_parent_dir($parent) if defined $parent;
    mkdir $dir, 0700 and chmod 0700, $dir;
    return;
}

# A new order number: date and time of the order and four random digits,
# at most 20 characters as payment services accept.
sub new_invoice_number {
    my ($now) = @_;
    $now = time unless defined $now;
    my @t = localtime $now;
    my $random = hex(substr(Stmill::CGI::new_cart_id(), 0, 4)) % 10000;
    return sprintf('%04d%02d%02d%02d%02d%02d-%04d', $t[5] + 1900, $t[4] + 1, $t[3], $t[2], $t[1], $t[0], $random);
}

# Writes an order record into the private admin directory under a name that
# cannot be guessed; returns (file name, undef) or (undef, reason).
sub write_order_record {
    my ($admin_dir, $invoice, $text) = @_;
    my ($ok, $why) = ensure_private_dir($admin_dir);
    return (undef, $why) unless $ok;
    (my $safe_invoice = $invoice) =~ s/[^0-9A-Za-z\-]//g;
    my $name = "order-$safe_invoice-" . Stmill::CGI::new_cart_id() . '.txt';
    my $path = "$admin_dir/$name";
    sysopen(my $fh, $path, O_WRONLY | O_CREAT | O_EXCL, 0600) or return (undef, "cannot write $path: $!");
    chmod 0600, $path;
    binmode $fh;
    print {$fh} $text;
    close $fh or return (undef, "cannot write $path: $!");
    return ($name, undef);
}

# The billing details a shopper gave on the initial order form, kept until
# the order is complete as billing-<cart id>.txt in the records directory:
# encrypted to the merchant's certificate, or masked when there is none.
# Never in the cart file.
sub pending_billing_path {
    my ($records_dir, $cart_id) = @_;
    die "invalid cart id\n" unless Stmill::CGI::valid_cart_id($cart_id);
    return "$records_dir/billing-$cart_id.txt";
}

sub write_pending_billing {
    my ($records_dir, $cart_id, $text) = @_;
    my ($ok, $why) = ensure_private_dir($records_dir);
    return (0, $why) unless $ok;
    my $path = pending_billing_path($records_dir, $cart_id);
    my $temporary = "$path.tmp$$";
    unlink $temporary;
    sysopen(my $fh, $temporary, O_WRONLY | O_CREAT | O_EXCL, 0600) or return (0, "cannot write $temporary: $!");
    binmode $fh;
    print {$fh} $text;
    close $fh or return (0, "cannot write $temporary: $!");
    rename($temporary, $path) or do { unlink $temporary; return (0, "cannot store $path: $!") };
    return (1);
}

sub read_pending_billing {
    my ($records_dir, $cart_id) = @_;
    open(my $fh, '<:raw', pending_billing_path($records_dir, $cart_id)) or return '';
    my $text = do { local $/; <$fh> };
    close $fh;
    return defined $text ? $text : '';
}

sub remove_pending_billing {
    my ($records_dir, $cart_id) = @_;
    unlink pending_billing_path($records_dir, $cart_id);
    return;
}

# Card numbers: 12 to 19 digits, blanks and dashes aside.
sub looks_like_card_number {
    my ($value) = @_;
    return 0 unless defined $value;
    (my $digits = $value) =~ s/[\s\-]//g;
    return $digits =~ /\A\d{12,19}\z/ ? 1 : 0;
}

# True for an order-form field that belongs to the billing details: its label
# or code speaks of cards, accounts, expiry or security codes, or its entry is
# a card number.
# The merchant marks a field as billing by putting "billing" (or "payment")
# in its name or label; card, expiry and security-code fields are billing by
# their words. Both order forms are treated alike.
sub is_billing_field {
    my ($label, $code, $value) = @_;
    my $words = join ' ', grep { defined } $label, $code;
    return 1 if $words =~ /card|credit|expir|cvv|cvc|cvn|cv2|csc|security.?code|verification|account|routing|bank|iban|check|cheque|billing|payment/i;
    return looks_like_card_number($value);
}

# True for a card security code field, which is never kept after the order
# except encrypted to the merchant's certificate.
sub is_security_code_field {
    my ($label, $code) = @_;
    my $words = join ' ', grep { defined } $label, $code;
    return $words =~ /cvv|cvc|cvn|cv2|csc|security.?code|verification|card.?code/i ? 1 : 0;
}

# What the order mail and record show of a billing entry when there is no
# certificate to encrypt it to: the last four digits of a card number, and
# nothing of anything else (a security code is not kept at all).
sub masked_billing_value {
    my ($value, $label, $code) = @_;
    return '' unless length normalize_text($value);
    return '(not kept)' if is_security_code_field($label, $code);
    if (looks_like_card_number($value)) {
        (my $digits = $value) =~ s/\D//g;
        return 'ending in ' . substr($digits, -4);
    }
    return '(not kept: no billing certificate is set up)';
}

# An HMAC-MD5 (RFC 2104) in hexadecimal, the fingerprint payment processors
# of the SIM kind expect; from Digest::MD5, which every Perl has.
sub hmac_md5_hex {
    my ($key, $data) = @_;
    require Digest::MD5;
    $key = Digest::MD5::md5($key) if length($key) > 64;
    $key .= "\0" x (64 - length $key);
    my $inner = Digest::MD5::md5(($key ^ ("\x36" x 64)) . $data);
    return Digest::MD5::md5_hex(($key ^ ("\x5c" x 64)) . $inner);
}

# The processor's fingerprint of a hand-off: HMAC-MD5 with the transaction
# key over "login^sequence^timestamp^amount^" (the amount as handed over).
sub handoff_fingerprint {
    my ($key, $login, $sequence, $timestamp, $amount) = @_;
    return hmac_md5_hex($key, join('^', $login, $sequence, $timestamp, $amount) . '^');
}

# Encrypts a text to the merchant's certificate with the server's openssl
# (CMS, AES-256, PEM output). Returns (pem text, undef) or (undef, reason).
# No shell is involved and the text goes through a pipe, never a file.
sub encrypt_to_certificate {
    my ($openssl, $certificate, $text) = @_;
    return (undef, 'no certificate is configured') unless defined $certificate && length $certificate;
    return (undef, "the certificate $certificate cannot be read") unless -r $certificate;
    $openssl = 'openssl' unless defined $openssl && length $openssl;
    require IPC::Open3;
    require Symbol;
    my ($in, $out) = (Symbol::gensym(), Symbol::gensym());
    open(my $null, '>', File::Spec->devnull()) or return (undef, 'no null device');
    my $pid = eval {
        IPC::Open3::open3($in, $out, '>&' . fileno($null), $openssl, 'cms', '-encrypt', '-binary', '-aes256',
            '-outform', 'PEM', $certificate);
    };
    close $null;    # openssl has its own copy of it as its standard error
    return (undef, "cannot run $openssl: $@") unless $pid;
    binmode $in;
    binmode $out;
    {
        local $SIG{PIPE} = 'IGNORE';
        print {$in} $text;
        close $in;
    }
    my $pem = do { local $/; <$out> };
    close $out;
    waitpid($pid, 0);
    my $status = $? >> 8;
    return (undef, "$openssl failed (status $status)")
      if $status != 0 || !defined $pem || $pem !~ /-----BEGIN CMS-----/;
    return ($pem, undef);
}

# ---------------------------------------------------------------------------
# ShiftText: the position-shift scramble of the secure order service's
# billing texts. Each character code (0..255) moves by the amount of its
# 1-based position; position 1 and every position from 13 on move by 3.
# It only disguises text; card data is protected by encryption instead.

our @ShiftSchedule = (3, 7, 2, 5, 1, 6, 4, 8, 2, 9, 5, 1);

sub shift_amount {
    my ($position) = @_;
    return $position <= @ShiftSchedule ? $ShiftSchedule[ $position - 1 ] : $ShiftSchedule[0];
}

# ShiftText(scramble flag, byte text): scrambles (true) or unscrambles
# (false). Returns undef when a shifted code leaves 0..255, which means the
# text was not what the direction expects.
sub ShiftText {
    my ($scramble, $text) = @_;
    return unless defined $text;
    my $result = '';
    my $position = 0;
    for my $code (unpack('C*', $text)) {
        $position++;
        my $shifted = $scramble ? $code + shift_amount($position) : $code - shift_amount($position);
        return if $shifted < 0 || $shifted > 255;
        $result .= chr($shifted);
    }
    return $result;
}

1;
