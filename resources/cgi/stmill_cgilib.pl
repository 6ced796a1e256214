# Storemill order scripts: request parsing, cookies, identifiers and escaping.
#
# Everything here works on byte strings: pages, form values and file contents
# pass through unchanged (UTF-8 in, UTF-8 out), so no decoding layer is needed.
# Only Perl 5 core modules are used, so the scripts run on ordinary hosting.
# The generator installs this library under a fixed file name, not a module path.
package Stmill::CGI;    ## no critic (Modules::RequireFilenameMatchesPackage)

use strict;
use warnings;

# Largest request body accepted; order forms and cart edits are a few kilobytes.
our $MaxRequestBytes = 200_000;

# Cart identifiers are 32 lower-case hexadecimal characters (128 random bits).
our $CartIdPattern = qr/\A[0-9a-f]{32}\z/;

sub url_decode {
    my ($text) = @_;
    return '' unless defined $text;
    $text =~ tr/+/ /;
    $text =~ s/%([0-9A-Fa-f]{2})/chr(hex($1))/ge;
    return $text;
}

sub url_encode {
    my ($text) = @_;
    return '' unless defined $text;
    $text =~ s/([^A-Za-z0-9\-_.~])/sprintf('%%%02X', ord($1))/ge;
    return $text;
}

# Parses an application/x-www-form-urlencoded text into an ordered list of
# [name, value] pairs; names may repeat.
sub parse_urlencoded {
    my ($text) = @_;
    my @pairs;
    return @pairs unless defined $text && length $text;
    for my $piece (split /[&;]/, $text) {
        next unless length $piece;
        my ($name, $value) = split /=/, $piece, 2;
        push @pairs, [url_decode($name), url_decode(defined $value ? $value : '')];
    }
    return @pairs;
}

# Reads the request: query string and, for POST, the url-encoded body.
# Returns a hash reference { pairs => [...], error => text-or-undef }.
sub read_request {
    my (%opts) = @_;
    my $env = $opts{env} || \%ENV;
    my $in  = $opts{input} || \*STDIN;
    my @pairs = parse_urlencoded($env->{QUERY_STRING});
    my $method = uc($env->{REQUEST_METHOD} || 'GET');
    if ($method eq 'POST') {
        my $length = $env->{CONTENT_LENGTH} || 0;
        return { pairs => \@pairs, error => 'length' }
          if $length !~ /\A\d+\z/ || $length > $MaxRequestBytes;
        my $body = '';
        binmode $in;
        while (length($body) < $length) {
            my $got = read($in, $body, $length - length($body), length($body));
            last unless $got;
        }
        my $type = lc($env->{CONTENT_TYPE} || 'application/x-www-form-urlencoded');
        push @pairs, parse_urlencoded($body) if $type =~ m{\Aapplication/x-www-form-urlencoded};
    }
    return { pairs => \@pairs, error => undef };
}

# First value of a field, or undef.
sub param {
    my ($request, $name) = @_;
    for my $pair (@{ $request->{pairs} }) {
        return $pair->[1] if $pair->[0] eq $name;
    }
    return;
}

# True when a button was used: a submit button posts its name, an image button
# posts name.x and name.y.
sub button_pressed {
    my ($request, $name) = @_;
    for my $pair (@{ $request->{pairs} }) {
        return 1 if $pair->[0] eq $name || $pair->[0] eq "$name.x" || $pair->[0] eq "$name.y";
    }
    return 0;
}

sub parse_cookies {
    my ($header) = @_;
    my %cookies;
    return \%cookies unless defined $header;
    for my $piece (split /;\s*/, $header) {
        my ($name, $value) = split /=/, $piece, 2;
        next unless defined $name && defined $value;
        $name =~ s/\A\s+|\s+\z//g;
        $cookies{$name} = url_decode($value) unless exists $cookies{$name};
    }
    return \%cookies;
}

sub html_escape {
    my ($text) = @_;
    return '' unless defined $text;
    $text =~ s/&/&amp;/g;
    $text =~ s/</&lt;/g;
    $text =~ s/>/&gt;/g;
    $text =~ s/"/&quot;/g;
    $text =~ s/'/&#39;/g;
    return $text;
}

sub valid_cart_id {
    my ($id) = @_;
    return defined $id && $id =~ $CartIdPattern ? 1 : 0;
}

# A fresh cart identifier from the system's random source; falls back to a
# hash of several changing values where /dev/urandom is missing (Windows).
sub new_cart_id {
    my $bytes = '';
    if (open my $random, '<:raw', '/dev/urandom') {
        read($random, $bytes, 16);
        close $random;
    }
    if (length($bytes) != 16) {
        require Digest::SHA;
        my $seed = join ':', time, $$, rand(), rand(), {}, (times)[0], scalar(%ENV);
        $bytes = substr(Digest::SHA::sha256($seed . rand()), 0, 16);
    }
    return unpack('H*', $bytes);
}

# The page extension of the store, taken from the final order form's name
# ("orderform" + extension).
sub page_extension {
    my ($order_form_name) = @_;
    return '' unless defined $order_form_name;
    return $order_form_name =~ /\Aorderform(\.[A-Za-z0-9]+)\z/ ? $1 : '';
}

# True when the name is one of the pages the store generates: the front page,
# cat<N>, subcat<N>, items/item<N>, orderform or initialorderform, each with
# the store's page extension. Nothing else (no "..", no absolute path, no
# other file) is ever served.
sub valid_page_name {
    my ($page, $front_page, $extension) = @_;
    return 0 unless defined $page && length $page && defined $extension && length $extension;
    return 1 if defined $front_page && length $front_page && $page eq $front_page
      && $front_page !~ m{[/\\\x00-\x1f]} && $front_page !~ /\A\./;
    my $ext = quotemeta $extension;
    return $page =~ /\A(?:cat[0-9]{1,9}|subcat[0-9]{1,9}|items\/item[0-9]{1,9}|orderform|initialorderform)$ext\z/
      ? 1 : 0;
}

# Cookie header for the cart identifier; kept for the configured days.
sub cart_cookie_header {
    my ($name, $id, $days, $secure) = @_;
    $days = 1 unless defined $days && $days =~ /\A\d+\z/ && $days > 0;
    my $max_age = $days * 86400;
    my @parts = ("$name=$id", 'Path=/', "Max-Age=$max_age", 'HttpOnly', 'SameSite=Lax');
    push @parts, 'Secure' if $secure;
    return 'Set-Cookie: ' . join('; ', @parts);
}

# Writes a complete CGI response to the given handle.
sub print_response {
    my (%args) = @_;
    my $out = $args{out} || \*STDOUT;
    binmode $out;
    my @headers;
    push @headers, "Status: $args{status}" if $args{status};
    push @headers, @{ $args{headers} || [] };
    if (defined $args{location}) {
        push @headers, "Location: $args{location}";
    }
    push @headers, 'Content-Type: ' . ($args{type} || 'text/html; charset=utf-8');
    push @headers, 'Cache-Control: ' . ($args{cache} || 'no-store');
    # Header values never carry line breaks.
    s/[\r\n]+/ /g for @headers;
    print {$out} join("\r\n", @headers), "\r\n\r\n", (defined $args{body} ? $args{body} : '');
    return;
}

# A mail header value on one line: line breaks and other control characters
# become blanks, so shopper input can never add a header or a recipient.
sub mail_header_value {
    my ($text) = @_;
    return '' unless defined $text;
    $text =~ s/[\x00-\x1f\x7f]+/ /g;
    $text =~ s/\A\s+|\s+\z//g;
    return $text;
}

# A plain address (local@domain) with nothing else in it.
sub valid_mail_address {
    my ($address) = @_;
    return 0 unless defined $address;
    return $address =~ /\A[A-Za-z0-9.!#%&'*+\/=?^_`{|}~\-]+\@[A-Za-z0-9](?:[A-Za-z0-9\-.]{0,250}[A-Za-z0-9])?\z/
      ? 1 : 0;
}

# Header text with non-ASCII characters as an RFC 2047 encoded word.
sub mime_header_text {
    my ($text) = @_;
    $text = mail_header_value($text);
    return $text unless $text =~ /[^\x20-\x7e]/;
    require MIME::Base64;
    return '=?UTF-8?B?' . MIME::Base64::encode_base64($text, '') . '?=';
}

# The whole message (headers and body, LF line ends) for the mail libraries.
# Arguments: to, from, subject, body, and optionally reply_to, which is used
# only when it is a plain address.
sub compose_mail {
    my (%args) = @_;
    my @headers;
    push @headers, 'To: ' . mail_header_value($args{to});
    push @headers, 'From: ' . mail_header_value($args{from});
    my $reply_to = mail_header_value($args{reply_to});
    push @headers, "Reply-To: $reply_to" if valid_mail_address($reply_to);
    push @headers, 'Subject: ' . mime_header_text($args{subject});
    my @now = gmtime();
    my @days = qw(Sun Mon Tue Wed Thu Fri Sat);
    my @months = qw(Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec);
    push @headers, sprintf('Date: %s, %02d %s %04d %02d:%02d:%02d +0000',
        $days[$now[6]], $now[3], $months[$now[4]], $now[5] + 1900, $now[2], $now[1], $now[0]);
    push @headers, 'MIME-Version: 1.0', 'Content-Type: text/plain; charset=utf-8',
      'Content-Transfer-Encoding: 8bit';
    my $body = defined $args{body} ? $args{body} : '';
    $body =~ s/\r\n?/\n/g;
    return join("\n", @headers) . "\n\n" . $body;
}

1;
