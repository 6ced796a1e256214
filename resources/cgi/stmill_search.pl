# Storemill order scripts: the keyword search over the store's item pages.
# The generator installs this library under a fixed file name, not a module path.
package Stmill::Search;    ## no critic (Modules::RequireFilenameMatchesPackage)

use strict;
use warnings;

# Keywords of a search text: at most ten words of at most 40 characters.
sub keywords {
    my ($text) = @_;
    return () unless defined $text;
    $text = substr($text, 0, 200);
    my @words = grep { length } split /\s+/, lc $text;
    @words = @words[0 .. 9] if @words > 10;
    return map { substr($_, 0, 40) } @words;
}

sub decode_entities {
    my ($text) = @_;
    my %named = (amp => '&', lt => '<', gt => '>', quot => '"', apos => "'", nbsp => ' ');
    $text =~ s/&(#\d+|#x[0-9a-f]+|[a-z]+);/
        my $e = lc $1;
        $e =~ m{\A#x([0-9a-f]+)\z} ? (hex($1) < 128 ? chr(hex $1) : "&$1;")
      : $e =~ m{\A#(\d+)\z} ? ($1 < 128 ? chr($1) : "&$1;")
      : exists $named{$e} ? $named{$e} : "&$1;"
    /gie;
    return $text;
}

# The visible text of a page: scripts, styles, comments and tags removed.
sub page_text {
    my ($html) = @_;
    $html =~ s/<!--.*?-->//gs;
    $html =~ s/<(script|style)\b.*?<\/\1>//gsi;
    $html =~ s/<[^>]*>/ /gs;
    $html = decode_entities($html);
    $html =~ s/\s+/ /g;
    return $html;
}

# Searches the item pages items/item<N><extension> of the store directory.
# Every keyword must occur in a page's text (without regard to case).
# Returns [{ page => "items/item<N><ext>", title => text }] sorted by number.
sub search_items {
    my ($base_dir, $extension, $store_name, @words) = @_;
    return [] unless @words;
    my $items_dir = "$base_dir/items";
    opendir(my $dh, $items_dir) or return [];
    my $ext = quotemeta $extension;
    my @pages = sort { $a->[1] <=> $b->[1] }
      map { /\Aitem(\d+)$ext\z/ ? [$_, $1] : () } readdir $dh;
    closedir $dh;
    my @results;
    for my $entry (@pages) {
        my ($file) = @$entry;
        open(my $fh, '<:raw', "$items_dir/$file") or next;
        my $html = do { local $/; <$fh> };
        close $fh;
        my $text = lc page_text($html);
        next if grep { index($text, $_) < 0 } @words;
        my $title = $html =~ /<title>(.*?)<\/title>/si ? decode_entities($1) : $file;
        $title =~ s/\s+/ /g;
        $title =~ s/\A\s+|\s+\z//g;
        my $prefix = "$store_name: ";
        $title = substr($title, length $prefix) if length $store_name && index($title, $prefix) == 0;
        push @results, { page => "items/$file", title => $title };
    }
    return \@results;
}

1;
