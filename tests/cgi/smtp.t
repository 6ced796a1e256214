# The SMTP mail library against a small SMTP server on 127.0.0.1, alone and
# installed as on a Windows server (under the mail library's name, with the
# working-directory line filled in).
use strict;
use warnings;
use FindBin;
use lib "$FindBin::Bin/lib";
use Test::More;
use IO::Socket::INET;
use File::Copy qw(copy);
use StmillFixture qw(cgi_source_dir);

# Accepts sessions until killed; each message goes to its own file with the
# envelope first.
sub start_smtp_server {
    my ($dir) = @_;
    my $listener = IO::Socket::INET->new(LocalAddr => '127.0.0.1', LocalPort => 0, Listen => 5, ReuseAddr => 1)
      or die "listen: $!";
    my $port = $listener->sockport;
    my $pid = fork;
    die "fork: $!" unless defined $pid;
    if (!$pid) {
        my $n = 0;
        while (my $client = $listener->accept) {
            $n++;
            local $SIG{ALRM} = sub { die "timeout\n" };
            alarm 20;
            my $record = '';
            print {$client} "220 test ready\r\n";
            while (my $line = <$client>) {
                if ($line =~ /\ADATA/i) {
                    print {$client} "354 go on\r\n";
                    while (my $data = <$client>) {
                        last if $data eq ".\r\n";
                        $record .= $data;
                    }
                    print {$client} "250 queued\r\n";
                } elsif ($line =~ /\AQUIT/i) {
                    print {$client} "221 bye\r\n";
                    last;
                } else {
                    $record .= "ENVELOPE $line" if $line =~ /\A(MAIL|RCPT)/i;
                    print {$client} "250 ok\r\n";
                }
            }
            alarm 0;
            close $client;
            StmillFixture::write_file("$dir/smtp-$n.txt", $record);
        }
        exit 0;
    }
    close $listener;
    return ($port, $pid);
}

my $store = StmillFixture->new;
my ($port, $server) = start_smtp_server($store->{mail_dir});

subtest 'send_mail over SMTP' => sub {
    local $@;
    my $ok = eval {
        require(StmillFixture::cgi_source_dir() . '/stmill_cgilib.pl');
        require(StmillFixture::cgi_source_dir() . '/stmill_smtplib.pl');
        1;
    };
    ok($ok, 'libraries load') or diag $@;
    my @result = Stmill::Mail::send_mail(server => '127.0.0.1', port => $port, to => 'orders@shop.example',
        from => 'admin@shop.example', reply_to => "x\@y.example\r\nBcc: z\@evil.example", subject => 'Order 7',
        body => "Line one\n.hidden dot\nend\n");
    is($result[0], 1, 'accepted') or diag $result[1];
    sleep 1 until -e "$store->{mail_dir}/smtp-1.txt";
    my $mail = StmillFixture::read_file("$store->{mail_dir}/smtp-1.txt");
    like($mail, qr/\AENVELOPE MAIL FROM:<admin\@shop\.example>\r\nENVELOPE RCPT TO:<orders\@shop\.example>\r\n/,
        'envelope from the settings only');
    like($mail, qr/^Subject: Order 7\r$/m, 'headers with CR LF');
    like($mail, qr/\r\n\.\.hidden dot\r\n/, 'a leading dot is doubled');
    unlike($mail, qr/^Bcc:/m, 'no injected header');
    my @refused = Stmill::Mail::send_mail(server => '127.0.0.1', port => $port, to => "a\@b.example\nRCPT TO:<c\@d>",
        from => 'admin@shop.example', subject => 's', body => 'b');
    is($refused[0], 0, 'a recipient with a line break is refused');
};

subtest 'an order mailed through SMTP as on a Windows server' => sub {
    my $cgi = $store->{cgi};
    copy(cgi_source_dir() . '/stmill_smtplib.pl', "$cgi/stmill_maillib.pl") or die;
    my $main = StmillFixture::read_file("$cgi/stmill.cgi");
    $main =~ s/^#<-- Win CHDIR -->$/chdir("$cgi");/m;
    StmillFixture::write_file("$cgi/stmill.cgi", $main, 0755);
    $store->{settings}{extra} = { stml_smtp_server => '127.0.0.1', stml_smtp_port => $port, stml_mailer_path => '' };
    $store->write_setup;
    my $r = $store->run_cgi(body => StmillFixture::form(StmillFixture::item_field(2), '3', 'add_to_cart_button.x', '1'));
    my $id = StmillFixture::cart_id_of($r);
    $store->run_cgi(body => StmillFixture::form(cart_id => $id, '01_name', 'Ann', '02_email', 'ann@buyer.example',
        '03_state', 'Ohio', 'initial_order_form_button', 'x'));
    $r = $store->run_cgi(body => StmillFixture::form(cart_id => $id, '01_street', '1 Main St', '03_credit_card_number',
        '4111111111111111', '04_expiration_date', '01/30', 'final_order_form_button', 'x'));
    is($r->{code}, 200, 'order taken') or diag $r->{stderr};
    sleep 1 until -e "$store->{mail_dir}/smtp-2.txt";
    my $mail = StmillFixture::read_file("$store->{mail_dir}/smtp-2.txt");
    like($mail, qr/Green Tea \(Cat No: T-2\)\r\n    3 x \$12\.00 = \$36\.00/, 'the order arrives');
    like($mail, qr/Grand Total: \$39\.60/, 'with its totals');
    unlike($mail, qr/4111111111111111/, 'without the card number');
};

kill 'TERM', $server;
waitpid $server, 0;
done_testing();
