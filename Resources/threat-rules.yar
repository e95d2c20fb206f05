/*
   Known-threat rules for macOS malware, riskware and hacking tools, collected from public rule
   repositories, and one rule of our own for the standard anti-malware test file.
   Each collected rule keeps its original text and metadata (author, reference) and is preceded by a
   comment naming its source repository, path, commit and licence; the block of each repository opens
   with the notice its licence asks to keep. Kind, family and source of each reportable rule are in
   threat-rules.json; the licences and notices are listed in NOTICES.md.
*/

import "math"

// ===== Kelvra Vima's own rules

// The standard anti-malware test file (68 bytes, optionally followed by white space), so that a user
// can see the scanner report a finding without handling real malware.
rule EICAR_Test_File {
  meta:
    author = "Kelvra Vima"
    description = "The EICAR standard anti-malware test file"
  strings:
    $eicar = "X5O!P%@AP[4\\PZX54(P^)7CC)7}$EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*"
  condition:
    $eicar at 0 and filesize <= 128
}

// ===== Neo23x0/signature-base (commit 8a89b3bf54517bbc35718460321d42536e1e6198) - licence DRL-1.1 (https://github.com/Neo23x0/signature-base/blob/master/LICENSE)
// The rule text below is copied unchanged from the source; only these comments were added.
// Licensed under the Detection Rule License (DRL) 1.1: https://github.com/SigmaHQ/Detection-Rule-License
// Rule set: https://github.com/Neo23x0/signature-base - keep each rule's author field; match reports must name the author.

// Source: Neo23x0/signature-base yara/apt_apt32.yar @ 8a89b3bf5451 - licence: DRL-1.1
// Note: rule author: Facebook (no licence meta; covered by the repository-wide DRL 1.1)
rule EXT_APT32_osx_backdoor_loader {
  meta:
    reference = "https://about.fb.com/news/2020/12/taking-action-against-hackers-in-bangladesh-and-vietnam/"
    author = "Facebook"
    description = "Detects APT32 backdoor loader on OSX"
    sample = "768510fa9eb807bba9c3dcb3c7f87b771e20fa3d81247539e9ea4349205e39eb"
    id = "ac313bd8-bf15-5b72-b651-35015f71dd90"
  strings:
    $a1 = { 00 D2 44 8A 04 0F 44 88 C0 C0 E8 07 08 D0 88 44 0F FF 48 FF C1 48 83 F9 10 44 88 C2 }
    $a2 = { 41 0F 10 04 07 0F 57 84 05 A0 FE FF FF 41 0F 11 04 07 48 83 C0 10 48 83 F8 10 75 }

    // Encrypted data
    $e1 = { CA CF 3E F2 DA 43 E6 D1  D5 6C D4 23 3A AE F1 B2 } // Decoded to drop filepath: '/tmp/panels'
    $e2 = "MlkHVdRbOkra9s+G65MAoLga340t3+zj/u8LPfP3hig=" // Decoded to export API name 'ArchaeologistCodeine'
    $e3 = { 5A 69 98 0E 6C 4B 5C 69  7E 19 34 3B C3 07 CA 13 } // Decoded to 'ifconfig -l'
    $e4 = "1Sib4HfPuRQjpxIpECnxxTPiu3FXOFAHMx/+9MEVv9M+h1ngV7T5WUP3b0zsg0Qd" // Decoded to export API 'PlayerAberadurtheIncomprehensible'

    // Decoded export func names
    $e5 = "_ArchaeologistCodeine"
    $e6 = "_PlayerAberadurtheIncomprehensible"

  condition:
    ((uint32(0) == 0xfeedface or uint32be(0) == 0xfeedface) or (uint32(0) == 0xfeedfacf or uint32be(0) == 0xfeedfacf)) and
   (
      2 of ($e*) or
      all of ($a*)
   )
}

// Source: Neo23x0/signature-base yara/apt_fancybear_osxagent.yar @ 8a89b3bf5451 - licence: DRL-1.1
rule MAL_OSX_FancyBear_Agent_Jul18_1 {
   meta:
      description = "Detects FancyBear Agent for OSX"
      license = "Detection Rule License 1.1 https://github.com/Neo23x0/signature-base/blob/master/LICENSE"
      author = "Florian Roth (Nextron Systems)"
      reference = "https://twitter.com/DrunkBinary/status/1018448895054098432"
      date = "2018-07-15"
      hash1 = "d3be93f6ce59b522ff951cef9d59ef347081ffe33d4203cd5b5df0aaa9721aa2"
      id = "ae717f70-7196-561a-916f-1598ab38c77a"
   strings:
      $x1 = "/Users/kazak/Desktop/" ascii

      $s1 = "launchctl load -w ~/Library/LaunchAgents/com.apple.updates.plist" fullword ascii
      $s2 = "mkdir -p /Users/Shared/.local/ &> /dev/null" fullword ascii
      $s3 = "chmod 755 /Users/Shared/start.sh" fullword ascii
      $s4 = "chmod 755 %s/%s &> /dev/null" fullword ascii
      $s6 = "chmod 755 /Users/Shared/.local/kextd" fullword ascii
   condition:
      uint16(0) == 0xfacf and filesize < 3000KB and ( 1 of ($x*) and 4 of them )
}

// Source: Neo23x0/signature-base yara/apt_snaketurla_osx.yar @ 8a89b3bf5451 - licence: DRL-1.1
rule SnakeTurla_Malware_May17_1 {
   meta:
      description = "Detects Snake / Turla Sample"
      license = "Detection Rule License 1.1 https://github.com/Neo23x0/signature-base/blob/master/LICENSE"
      author = "Florian Roth (Nextron Systems)"
      reference = "https://goo.gl/QaOh4V"
      date = "2017-05-04"
      modified = "2023-01-06"
      hash1 = "5b7792a16c6b7978fca389882c6aeeb2c792352076bf6a064e7b8b90eace8060"
      id = "ddbbd602-b7f0-5e14-be0f-0c84bb22ddeb"
   strings:
      $s1 = "/Users/vlad/Desktop/install/install/" ascii
   condition:
      ( uint16(0) == 0xfacf and filesize < 200KB and all of them )
}

// Source: Neo23x0/signature-base yara/apt_snaketurla_osx.yar @ 8a89b3bf5451 - licence: DRL-1.1
rule SnakeTurla_Malware_May17_2 {
   meta:
      description = "Detects Snake / Turla Sample"
      license = "Detection Rule License 1.1 https://github.com/Neo23x0/signature-base/blob/master/LICENSE"
      author = "Florian Roth (Nextron Systems)"
      reference = "https://goo.gl/QaOh4V"
      date = "2017-05-04"
      hash1 = "b8ee4556dc09b28826359b98343a4e00680971a6f8c6602747bd5d723d26eaea"
      id = "b3e94016-591c-5e39-b5e7-328e0761e535"
   strings:
      $s1 = "b_openssl: oops - number of mutexes is 0" fullword ascii
      $s2 = "networksetup -get%sproxy Ethernet" fullword ascii
      $s3 = "012A04DECBC441e49C527B2798F54CA7LOG_NAMED_PIPE_NAME" fullword ascii
   condition:
      ( uint16(0) == 0xfacf and filesize < 6000KB and all of them )
}

// Source: Neo23x0/signature-base yara/apt_snaketurla_osx.yar @ 8a89b3bf5451 - licence: DRL-1.1
rule SnakeTurla_Malware_May17_4 {
   meta:
      description = "Detects Snake / Turla Sample"
      license = "Detection Rule License 1.1 https://github.com/Neo23x0/signature-base/blob/master/LICENSE"
      author = "Florian Roth (Nextron Systems)"
      reference = "https://goo.gl/QaOh4V"
      date = "2017-05-04"
      hash1 = "d5ea79632a1a67abbf9fb1c2813b899c90a5fb9442966ed4f530e92715087ee2"
      id = "797dedd6-a13e-529f-bae4-4043294672c4"
   strings:
      $s1 = "Install Adobe Flash Player.app/com.adobe.updatePK" fullword ascii
   condition:
      ( uint16(0) == 0x4b50 and filesize < 5000KB and all of them )
}

// Source: Neo23x0/signature-base yara/apt_snaketurla_osx.yar @ 8a89b3bf5451 - licence: DRL-1.1
rule SnakeTurla_Installd_SH {
   meta:
      description = "Detects Snake / Turla Sample"
      license = "Detection Rule License 1.1 https://github.com/Neo23x0/signature-base/blob/master/LICENSE"
      author = "Florian Roth (Nextron Systems)"
      reference = "https://goo.gl/QaOh4V"
      date = "2017-05-04"
      id = "65a97c0d-5c69-5e58-9a18-10e5684bc218"
   strings:
      $s1 = "PIDS=`ps cax | grep installdp" ascii
      $s2 = "${SCRIPT_DIR}/installdp ${FILE}" ascii
   condition:
      ( uint16(0) == 0x2123 and filesize < 20KB and all of them )
}

// Source: Neo23x0/signature-base yara/apt_snaketurla_osx.yar @ 8a89b3bf5451 - licence: DRL-1.1
rule SnakeTurla_Install_SH {
   meta:
      description = "Detects Snake / Turla Sample"
      license = "Detection Rule License 1.1 https://github.com/Neo23x0/signature-base/blob/master/LICENSE"
      author = "Florian Roth (Nextron Systems)"
      reference = "https://goo.gl/QaOh4V"
      date = "2017-05-04"
      id = "68775c54-46f8-5d44-ba63-6726d2bb8016"
   strings:
      $s1 = "${TARGET_PATH}/installd.sh" ascii
      $s2 = "$TARGET_PATH2/com.adobe.update.plist" ascii
   condition:
   ( uint16(0) == 0x2123 and filesize < 20KB and all of them )
}

// Source: Neo23x0/signature-base yara/apt_apt27_rshell.yar @ 8a89b3bf5451 - licence: DRL-1.1
// Note: cross-platform rule (ELF and Mach-O)
rule APT_MAL_APT27_Rshell_Jul24 {
   meta:		
      sharing = "TLP:WHITE"
      source = "BUNDESAMT FUER VERFASSUNGSSCHUTZ"
      author = "Bundesamt fuer Verfassungsschutz, modified by Florian Roth"
      description = "YARA rule to detect RSHELL of APT27"
      category = "MALWARE"
      malware = "RSHELL / SYSUPDATE"
      reference = "https://x.com/bfv_bund/status/1811364839656185985?s=12&t=C0_T_re0wRP_NfKa27Xw9w"
      date = "2024-07-11"
      hash1 = "0433edfad648e1e29be54101abaded690302dc7e49ad916cfbbddf99b3ade12c"
      hash2 = "10bb89fdf25c88d3c5623e8d68573124c9a42549750014e3675e2ca342aeba4a"
      hash3 = "2603e1f61363451891c97b0c4ce8acfbfb680d3df4282f9d151ecce3a5679616"
      hash4 = "70dac42491f8f19568a5d7b1d10b29f732a88d75e7f2bfa07b23202bacadf56f"
      hash5 = "b988a6583ce40f07e5fc8e890ae2b1c84a93db8a2e3ca8769241b94bea332a7a"
      hash6 = "c4fe1e56f601d411e2385352606524fb8bbf773bc2ba14889a8de605c2d14da0"
      hash7 = "c787144d285fcca8a542f7a5525a37bcd089b39068b9a4db7fe3554ee6c08301"
      hash8 = "ddaa4d23e4651a517fffbd29f0924607ba6b6253171144da5e49237afe91666b"
      id = "67c8ac4e-8e2f-5cca-90cb-5d5fdf6f86b5"
   strings:
      $a1 = "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%" ascii
      $a2 = "/proc/self/exe" ascii

      $s1 = "HISTFILE" ascii fullword
      $s2 = "/tmp/guid" ascii fullword

      $sop1 = { e8 ?? ?? ?? ?? c7 43 04 00 00 00 00 8b 3b 85 ff 7e 2? e8 ?? ?? 0? 00 85 c0 7e 0? }
      $sop2 = { c7 43 04 00 00 00 00 8b 3b 85 ff 7e 2? e8 ?? ?? 0? 00 85 c0 7e 0? f7 d8 }
   condition:
      (
         uint32be(0) == 0x7f454c46 // Linux
         or ( uint32be(0) == 0xcafebabe and uint32be(4) < 0x20 ) // Universal mach-O App with dont-match-java-class-file hack
         or uint32(0) == 0xfeedface // 32-bit mach-O
         or uint32(0) == 0xfeedfacf // 64-bit mach-O
      )
      and filesize < 2MB 
      and all of ($a*)
      and 2 of ($s*)
      or 3 of ($s*)
}

// Source: Neo23x0/signature-base yara/gen_mal_3cx_compromise_mar23.yar @ 8a89b3bf5451 - licence: DRL-1.1
rule APT_MAL_macOS_NK_3CX_Malicious_Samples_Mar23_1 {
   meta:
      description = "Detects malicious macOS application related to 3CX compromise (decrypted payload)"
      author = "Florian Roth (Nextron Systems)"
      reference = "https://www.reddit.com/r/crowdstrike/comments/125r3uu/20230329_situational_awareness_crowdstrike/"
      date = "2023-03-30"
      score = 80
      hash1 = "b86c695822013483fa4e2dfdf712c5ee777d7b99cbad8c2fa2274b133481eadb"
      hash2 = "ac99602999bf9823f221372378f95baa4fc68929bac3a10e8d9a107ec8074eca"
      hash3 = "51079c7e549cbad25429ff98b6d6ca02dc9234e466dd9b75a5e05b9d7b95af72"
      id = "ff39e577-7063-5025-bead-68394a86c87c"
    strings:
      $s1 = "20230313064152Z0"
      $s2 = "Developer ID Application: 3CX (33CF4654HL)"
    condition:
      ( uint16(0) == 0xfeca or uint16(0) == 0xfacf or uint32(0) == 0xbebafeca ) and all of them
}

// Source: Neo23x0/signature-base yara/gen_mal_3cx_compromise_mar23.yar @ 8a89b3bf5451 - licence: DRL-1.1
rule APT_MAL_MacOS_NK_3CX_DYLIB_Mar23_1 {
   meta:
      description = "Detects malicious DYLIB files related to 3CX compromise"
      author = "Florian Roth (Nextron Systems)"
      reference = "https://www.sentinelone.com/blog/smoothoperator-ongoing-campaign-trojanizes-3cx-software-in-software-supply-chain-attack/"
      date = "2023-03-30"
      score = 80
      hash1 = "a64fa9f1c76457ecc58402142a8728ce34ccba378c17318b3340083eeb7acc67"
      hash2 = "fee4f9dabc094df24d83ec1a8c4e4ff573e5d9973caa676f58086c99561382d7"
      id = "a19904d3-9b2d-561f-b734-20bf09584fa7"
   strings:
      /* XORed UA 0x7a */
      $xc1 = { 37 15 00 13 16 16 1B 55 4F 54 4A 5A 52 2D 13 14 
               1E 15 0D 09 5A 34 2E 5A 4B 4A 54 4A 41 5A 2D 13
               14 4C 4E 41 5A 02 4C 4E 53 5A 3B 0A 0A 16 1F 2D
               1F 18 31 13 0E 55 4F 49 4D 54 49 4C 5A 52 31 32
               2E 37 36 56 5A 16 13 11 1F 5A 3D 1F 19 11 15 53
               5A 39 12 08 15 17 1F 55 4B 4A 42 54 4A 54 4F 49
               4F 43 54 4B 48 42 5A 29 1B 1C 1B 08 13 55 4F 49
               4D 54 49 4C 7A }
      /* /;3cx_auth_token_content=%s;__tutma= */
      $xc2 = { 41 49 19 02 25 1b 0f 0e 12 25 0e 15 11 1f 14 25 19 15 14 0e 1f 14 0e 47 5f 09 41 25 25 0e 0f 0e 17 1b 47 }
      /* /System/Library/CoreServices/SystemVersion.plist */
      $xc3 = { 55 29 03 09 0e 1f 17 55 36 13 18 08 1b 08 03 55 39 15 08 1f 29 1f 08 0c 13 19 1f 09 55 29 03 09 0e 1f 17 2c 1f 08 09 13 15 14 54 0a 16 13 09 0e }
   condition:
      1 of them
}

// Source: Neo23x0/signature-base yara/gen_mal_3cx_compromise_mar23.yar @ 8a89b3bf5451 - licence: DRL-1.1
rule MAL_3CXDesktopApp_MacOS_Backdoor_Mar23 {
    meta:
      author = "X__Junior (Nextron Systems)"
        reference = "https://www.volexity.com/blog/2023/03/30/3cx-supply-chain-compromise-leads-to-iconic-incident/"
        description = "Detects 3CXDesktopApp MacOS Backdoor component"
        date = "2023-03-30"
        hash = "a64fa9f1c76457ecc58402142a8728ce34ccba378c17318b3340083eeb7acc67"
        score = 80
      id = "80046c8e-0c2a-5885-b140-a6084f48160d"
    strings:
        $sa1 = "%s/.main_storage" ascii fullword
        $sa2 = "%s/UpdateAgent" ascii fullword

        $op1 = { 31 C0 41 80 34 06 ?? 48 FF C0 48 83 F8 ?? 75 ?? BE ?? ?? ?? ?? BA ?? ?? ?? ?? 4C 89 F7 48 89 D9 E8 ?? ?? ?? ?? 48 89 DF E8 ?? ?? ?? ?? 48 89 DF E8 ?? ?? ?? ?? 4C 89 F7 5B 41 5E 41 5F E9 ?? ?? ?? ?? 5B 41 5E 41 5F C3} /* string decryption */
        $op2 = { 0F 11 84 24 ?? ?? ?? ?? 0F 28 05 ?? ?? ?? ?? 0F 29 84 24 ?? ?? ?? ?? 0F 28 05 ?? ?? ?? ?? 0F 29 84 24 ?? ?? ?? ?? 31 C0 80 B4 04 ?? ?? ?? ?? ?? 48 FF C0} /* string decryption */
    condition:
      ( ( uint16(0) == 0xfeca or uint16(0) == 0xfacf or uint32(0) == 0xbebafeca ) and filesize < 6MB
         and
         (
            ( 1 of ($sa*) and 1 of ($op* ) )
            or all of ($sa*)
         )
      )
      or ( all of ($op*) )
}

// Source: Neo23x0/signature-base yara/gen_mal_3cx_compromise_mar23.yar @ 8a89b3bf5451 - licence: DRL-1.1
rule APT_MAL_NK_3CX_macOS_Elextron_App_Mar23_1 {
   meta:
      description = "Detects macOS malware used in the 3CX incident"
      author = "Florian Roth (Nextron Systems)"
      reference = "Internal Research"
      date = "2023-03-31"
      score = 80
      hash1 = "51079c7e549cbad25429ff98b6d6ca02dc9234e466dd9b75a5e05b9d7b95af72"
      hash2 = "f7ba7f9bf608128894196cf7314f68b78d2a6df10718c8e0cd64dbe3b86bc730"
      id = "7a3755d4-37e5-5d3b-93aa-34edb557f2d5"
   strings:
      $a1 = "com.apple.security.cs.allow-unsigned-executable-memory" ascii
      $a2 = "com.electron.3cx-desktop-app" ascii fullword

      $s1 = "s8T/RXMlALbXfowom9qk15FgtdI=" ascii
      $s2 = "o8NQKPJE6voVZUIGtXihq7lp0cY=" ascii
   condition:
      uint16(0) == 0xfacf and
      filesize < 400KB and (
         all of ($a*) 
         and 1 of ($s*)
      )
}

// Source: Neo23x0/signature-base yara/gen_mal_3cx_compromise_mar23.yar @ 8a89b3bf5451 - licence: DRL-1.1
rule MAL_3CXDesktopApp_MacOS_UpdateAgent_Mar23 {
   meta:
      description = "Detects 3CXDesktopApp MacOS UpdateAgent backdoor component"
      author = "Florian Roth (Nextron Systems)"
      reference = "https://twitter.com/patrickwardle/status/1641692164303515653?s=20"
      date = "2023-03-30"
      hash = "9e9a5f8d86356796162cee881c843cde9eaedfb3"
      score = 80
      id = "596eb6d0-f96f-5106-ae67-9372d238e4cf"
   strings:
      $a1 = "/3CX Desktop App/.main_storage" ascii

      $x1 = ";3cx_auth_token_content=%s;__tutma=true"

      $s1 = "\"url\": \"https://"
      $s3 = "/dev/null"
      $s4 = "\"AccountName\": \""
   condition:
      uint16(0) == 0xfeca 
      and filesize < 6MB
      and (
         1 of ($x*)
         or ( $a1 and all of ($s*) )
      ) or all of them
}

// Source: Neo23x0/signature-base yara/mal_lockbit_lnx_macos_apr23.yar @ 8a89b3bf5451 - licence: DRL-1.1
// Note: cross-platform rule (Linux and macOS lockers)
rule MAL_RANSOM_LNX_macOS_LockBit_Apr23_1 {
   meta:
      description = "Detects LockBit ransomware samples for Linux and macOS"
      author = "Florian Roth"
      reference = "https://twitter.com/malwrhunterteam/status/1647384505550876675?s=20"
      date = "2023-04-15"
      hash1 = "0a2bffa0a30ec609d80591eef1d0994d8b37ab1f6a6bad7260d9d435067fb48e"
      hash2 = "9ebcbaf3c9e2bbce6b2331238ab584f95f7ced326ca4aba2ddcc8aa8ee964f66"
      hash3 = "a405d034c01a357a89c9988ffe8a46a165915df18fd297469b2bcaaf97578442"
      hash4 = "c9cac06c9093e9026c169adc3650b018d29c8b209e3ec511bbe34cbe1638a0d8"
      hash5 = "dc3d08480f5e18062a0643f9c4319e5c3f55a2e7e93cd8eddd5e0c02634df7cf"
      hash6 = "e77124c2e9b691dbe41d83672d3636411aaebc0aff9a300111a90017420ff096"
      hash7 = "0be6f1e927f973df35dad6fc661048236d46879ad59f824233d757ec6e722bde"
      hash8 = "3e4bbd21756ae30c24ff7d6942656be024139f8180b7bddd4e5c62a9dfbd8c79"
      score = 85
      id = "c01cb907-7d30-5487-b908-51f69ddb914c"
   strings:
      $x1 = "restore-my-files.txt" ascii fullword

      $s1 = "ntuser.dat.log" ascii fullword
      $s2 = "bootsect.bak" ascii fullword
      $s3 = "autorun.inf" ascii fullword
      $s4 = "lockbit" ascii fullword 

      $xc1 = { 33 38 36 00 63 6D 64 00 61 6E 69 00 61 64 76 00 6D 73 69 00 6D 73 70 00 63 6F 6D 00 6E 6C 73 } /* extensions that get encrypted */
      $xc2 = { 6E 74 6C 64 72 00 6E 74 75 73 65 72 2E 64 61 74 2E 6C 6F 67 00 62 6F 6F 74 73 65 63 74 2E 62 61 6B } /* file name list */
      $xc3 = { 76 6D 2E 73 74 61 74 73 2E 76 6D 2E 76 5F 66 72 65 65 5F 63 6F 75 6E 74 00 61 2B 00 2F 2A } /* vm.stats + short strings */

      $op1 = { 84 e5 f0 00 f0 e7 10 40 2d e9 2e 10 a0 e3 00 40 a0 e1 ?? fe ff }
      $op2 = { 00 90 a0 e3 40 20 58 e2 3f 80 08 e2 3f 30 c2 e3 09 20 98 e1 08 20 9d }
      $op3 = { 2d e9 01 70 43 e2 07 00 13 e1 01 60 a0 e1 08 d0 4d e2 02 40 }
   condition:
      ( uint32be(0) == 0x7f454c46 or uint16(0) == 0xfeca or uint16(0) == 0xfacf or uint32(0) == 0xbebafeca )
      and ( 
         1 of ($x*)
         or 3 of them
      ) 
      or 2 of ($x*)
      or 5 of them
}

// Source: Neo23x0/signature-base yara/mal_lockbit_lnx_macos_apr23.yar @ 8a89b3bf5451 - licence: DRL-1.1
// Note: indicators from the macOS LockBit analysis; not limited to one file type
rule MAL_RANSOM_LockBit_Apr23_1 {
   meta:
      description = "Detects indicators found in LockBit ransomware"
      author = "Florian Roth"
      reference = "https://objective-see.org/blog/blog_0x75.html"
      date = "2023-04-17"
      score = 75
      id = "75dc8b95-16f0-5170-a7d6-fc10bb778348"
   strings:
      $xe1 = "-i '/path/to/crypt'" xor
      $xe2 = "http://lockbit" xor
      
      $s1 = "idelayinmin" ascii
      $s2 = "bVMDKmode" ascii
      $s3 = "bSelfRemove" ascii
      $s4 = "iSpotMaximum" ascii

      $fp1 = "<html"
   condition:
      (
         1 of ($x*)
         or 4 of them
      )
      and not 1 of ($fp*)
}

// Source: Neo23x0/signature-base yara/mal_lockbit_lnx_macos_apr23.yar @ 8a89b3bf5451 - licence: DRL-1.1
// Note: matches the log file the locker writes
rule MAL_RANSOM_LockBit_Locker_LOG_Apr23_1 {
   meta:
      description = "Detects indicators found in LockBit ransomware log files"
      author = "Florian Roth"
      reference = "https://objective-see.org/blog/blog_0x75.html"
      date = "2023-04-17"
      score = 75
      id = "aa0a2393-e5a2-5151-8afb-91a9bb922179"
   strings:
      $s1 = " is encrypted. Checksum after encryption "
      $s2 = "~~~~~Hardware~~~~"
      $s3 = "[+] Add directory to encrypt:"
      $s4 = "][+] Launch parameters: "
   condition:
      2 of them
}

// Source: Neo23x0/signature-base yara/mal_lockbit_lnx_macos_apr23.yar @ 8a89b3bf5451 - licence: DRL-1.1
// Note: matches artefacts of the locker (e.g. /tmp/locker.log)
rule MAL_RANSOM_LockBit_ForensicArtifacts_Apr23_1 {
   meta:
      description = "Detects forensic artifacts found in LockBit intrusions"
      author = "Florian Roth"
      reference = "https://objective-see.org/blog/blog_0x75.html"
      date = "2023-04-17"
      score = 75
      id = "e716030c-ee78-51dc-919c-cf59e93da976"
   strings:
      $x1 = "/tmp/locker.log" ascii fullword
      $x2 = "Executable=LockBit/locker_" ascii
      /* Tor Browser Links:\x0d\x0ahttp://lockbit */
      $xc1 = { 54 6F 72 20 42 72 6F 77 73 65 72 20 4C 69 6E 6B 73 3A 0D 0A 68 74 74 70 3A 2F 2F 6C 6F 63 6B 62 69 74 }
   condition:
      1 of ($x*)
}

// Source: Neo23x0/signature-base yara/gen_osx_backdoor_bella.yar @ 8a89b3bf5451 - licence: DRL-1.1
rule OSX_backdoor_Bella {
    meta:
        description = "Bella MacOS/OSX backdoor"
        author = "John Lambert @JohnLaTwC"
        reference = "https://twitter.com/JohnLaTwC/status/911998777182924801"
        date = "2018-02-23"
        hash = "4288a81779a492b5b02bad6e90b2fa6212fa5f8ee87cc5ec9286ab523fc02446 cec7be2126d388707907b4f9d681121fd1e3ca9f828c029b02340ab1331a5524 e1cf136be50c4486ae8f5e408af80b90229f3027511b4beed69495a042af95be"

        id = "d2a994f9-acff-5de4-8f70-453b5d4d7947"
    strings:
        $h1 = "#!/usr/bin/env"

        //prereqs
        $s0 = "subprocess" fullword ascii
        $s1 = "import sys" fullword ascii
        $s2 = "shutil" fullword ascii

        $p0 = "create_bella_helpers" fullword ascii
        $p1 = "is_there_SUID_shell" fullword ascii
        $p2 = "BELLA IS NOW RUNNING" fullword ascii
        $p3 = "SELECT * FROM bella WHERE id" fullword ascii

        $subpart1_a = "inject_payloads" fullword ascii
        $subpart1_b = "check_if_payloads" fullword ascii
        $subpart1_c = "updateDB" fullword ascii

        $subpart2_a = "appleIDPhishHelp" fullword ascii
        $subpart2_b = "appleIDPhish" fullword ascii
        $subpart2_c = "iTunes" fullword ascii
    condition:
        uint32(0) == 0x752f2123
        and $h1 at 0
        and filesize < 120KB
        and @s0[1] < 100
        and @s1[1] < 100
        and @s2[1] < 100
        and
            1 of ($p*)
            or all of ($subpart1_*)
            or all of ($subpart2_*)
}

// Source: Neo23x0/signature-base yara/gen_osx_evilosx.yar @ 8a89b3bf5451 - licence: DRL-1.1
rule OSX_backdoor_EvilOSX {
    meta:
        description = "EvilOSX MacOS/OSX backdoor"
        author = "John Lambert @JohnLaTwC"
        reference = "https://github.com/Marten4n6/EvilOSX, https://twitter.com/JohnLaTwC/status/966139336436498432"
        date = "2018-02-23"
        hash = "89e5b8208daf85f549d9b7df8e2a062e47f15a5b08462a4224f73c0a6223972a"

        id = "6940e355-53d2-51e3-afd0-13303a311e9a"
    strings:
        $h1 = "#!/usr/bin/env"
        $s0 = "import base64" fullword ascii
        $s1 = "b64decode" fullword ascii

        //strings present in decoded python script:
        $x0 = "EvilOSX" fullword ascii
        $x1 = "get_launch_agent_directory" fullword ascii

        //Base64 encoded versions of these strings
        //EvilOSX
        $enc_x0 = /(AHYAaQBsAE8AUwBYA|dmlsT1NY|RQB2AGkAbABPAFMAWA|RXZpbE9TW|UAdgBpAGwATwBTAFgA|V2aWxPU1)/ ascii

        //get_launch_agent_directory
        $enc_x1 = /(AGUAdABfAGwAYQB1AG4AYwBoAF8AYQBnAGUAbgB0AF8AZABpAHIAZQBjAHQAbwByAHkA|cAZQB0AF8AbABhAHUAbgBjAGgAXwBhAGcAZQBuAHQAXwBkAGkAcgBlAGMAdABvAHIAeQ|dldF9sYXVuY2hfYWdlbnRfZGlyZWN0b3J5|Z2V0X2xhdW5jaF9hZ2VudF9kaXJlY3Rvcn|ZwBlAHQAXwBsAGEAdQBuAGMAaABfAGEAZwBlAG4AdABfAGQAaQByAGUAYwB0AG8AcgB5A|ZXRfbGF1bmNoX2FnZW50X2RpcmVjdG9ye)/ ascii

    condition:
        uint32(0) == 0x752f2123
        and $h1 at 0
        and filesize < 30KB
        and all of ($s*)
        and
            1 of ($x*)
            or 1 of ($enc_x*)
}

// Source: Neo23x0/signature-base yara/gen_osx_pyagent_persistence.yar @ 8a89b3bf5451 - licence: DRL-1.1
rule Persistence_Agent_MacOS {
    meta:
        description = "Detects a Python agent that establishes persistence on macOS"
        author = "John Lambert @JohnLaTwC"
        reference = "https://ghostbin.com/paste/mz5nf"
        hash = "4288a81779a492b5b02bad6e90b2fa6212fa5f8ee87cc5ec9286ab523fc02446 cec7be2126d388707907b4f9d681121fd1e3ca9f828c029b02340ab1331a5524 e1cf136be50c4486ae8f5e408af80b90229f3027511b4beed69495a042af95be"

        id = "9c69af3c-ee85-58ac-8b78-66760addc117"
    strings:
        $h1 = "#!/usr/bin/env python"
        $s_1= "<plist" ascii fullword
        $s_2= "ProgramArguments" ascii fullword
        $s_3= "Library" ascii fullword
        $sinterval_1= "StartInterval" ascii fullword
        $sinterval_2= "RunAtLoad" ascii fullword

        //<plist
        $e_1 = /(AHAAbABpAHMAdA|cGxpc3|PABwAGwAaQBzAHQA|PHBsaXN0|wAcABsAGkAcwB0A|xwbGlzd)/ ascii

        //ProgramArguments
        $e_2 =/(AAcgBvAGcAcgBhAG0AQQByAGcAdQBtAGUAbgB0AHMA|AHIAbwBnAHIAYQBtAEEAcgBnAHUAbQBlAG4AdABzA|Byb2dyYW1Bcmd1bWVudH|cm9ncmFtQXJndW1lbnRz|UAByAG8AZwByAGEAbQBBAHIAZwB1AG0AZQBuAHQAcw|UHJvZ3JhbUFyZ3VtZW50c)/ ascii
        //Library
        $e_4 = /(AGkAYgByAGEAcgB5A|aWJyYXJ5|TABpAGIAcgBhAHIAeQ|TGlicmFye|wAaQBiAHIAYQByAHkA|xpYnJhcn)/ ascii

        //StartInterval
        $einterval_a = /(AHQAYQByAHQASQBuAHQAZQByAHYAYQBsA|dGFydEludGVydmFs|MAdABhAHIAdABJAG4AdABlAHIAdgBhAGwA|N0YXJ0SW50ZXJ2YW|U3RhcnRJbnRlcnZhb|UwB0AGEAcgB0AEkAbgB0AGUAcgB2AGEAbA)/ ascii
        $einterval_b = /(AHUAbgBBAHQATABvAGEAZA|dW5BdExvYW|IAdQBuAEEAdABMAG8AYQBkA|J1bkF0TG9hZ|UgB1AG4AQQB0AEwAbwBhAGQA|UnVuQXRMb2Fk)/ ascii

    condition:
        uint32(0) == 0x752f2123
        and $h1 at 0
        and filesize < 120KB
        and
        (
            (all of ($s_*) and 1 of ($sinterval*))
            or
            (all of ($e_*) and 1 of ($einterval*))
        )

}

// Source: Neo23x0/signature-base yara/gen_malware_MacOS_plist_suspicious.yar @ 8a89b3bf5451 - licence: DRL-1.1
rule SUSP_MacOS_Plist_Suspicious {
   meta:
      description = "Suspicious PLIST files in MacOS (possible malware persistence)"
      author = "John Lambert @JohnLaTwC"
      date = "2018-12-14"
      modified = "2025-06-03"
      score = 60
      old_rule_name = "gen_malware_MacOS_plist_suspicious"
      reference = "https://objective-see.com/blog/blog_0x3A.html"
      hash1 = "0541fc6a11f4226d52ae3d4158deb8f50ed61b25bb5f889d446102e1ee57b76d"
      hash2 = "6cc6abec7d203f99c43ce16630edc39451428d280b02739757f17fd01fc7dca3"
      hash3 = "76eb97aba93979be06dbf0a872518f9514d0bb20b680c887d6fd5cc79dce3681"
      hash4 = "8921e3f1955f7141d1231f8cfd95230143525f259e578fdc1dd98494f62ec4a1"
      hash5 = "9a3fd0d2b0bca7d2f7e3c70cb15a7005a1afa1ce78371fd3fa9c526a288b64ce"
      hash6 = "737355121685afc38854413d8a1657886f9aa24f54673953749386defe843017"
      hash7 = "9b77622653934995ee8bb5562df311f5bb6d6719933e2671fe231a664da76d30"
      hash8 = "c449f8115b4b939271cb92008a497457e1ab1cf2cbd8f4b58f7ba955cf5624f0"
      hash9 = "cdb2fb9c8e84f0140824403ec32a2431fb357cd0f184c1790152834cc3ad3c1b"
      id = "61b5986d-35c9-5e1a-a077-14cecdbed36f"
   strings:
      $sr1 = "PropertyList-"
      $sr2 = "<plist"

      $p1 = "python" ascii
      $p2 = "<string>-c" ascii

      // possible bitcoin wallet. could be coinminer config
      $v0 = /\<string\>[\/|\w]{0,20}\+[\/|\+|=|\w]{59,80}\<\/string\>/
      //see 0541fc6a11f4226d52ae3d4158deb8f50ed61b25bb5f889d446102e1ee57b76d
      $v1 = "curl " fullword
      // see 9a3fd0d2b0bca7d2f7e3c70cb15a7005a1afa1ce78371fd3fa9c526a288b64ce
      $v2 = "PAYLOAD_DATA"
      $v3 = "base64"
      // see 9a3fd0d2b0bca7d2f7e3c70cb15a7005a1afa1ce78371fd3fa9c526a288b64ce
      //PAYLOAD_BASE64
      $vb640 = /(AAQQBZAEwATwBBAEQAXwBCAEEAUwBFADYANA|AEEAWQBMAE8AQQBEAF8AQgBBAFMARQA2ADQA|BBWUxPQURfQkFTRTY0|QVlMT0FEX0JBU0U2N|UABBAFkATABPAEEARABfAEIAQQBTAEUANgA0A|UEFZTE9BRF9CQVNFNj)/
      //subprocess
      $vb641 = /(AHUAYgBwAHIAbwBjAGUAcwBzA|c3VicHJvY2Vzc|cwB1AGIAcAByAG8AYwBlAHMAcw|dWJwcm9jZXNz|MAdQBiAHAAcgBvAGMAZQBzAHMA|N1YnByb2Nlc3)/
      // #!/usr
      $vb642 = "IyEvdXNy"
      // # -*-
      $vb643 = "IyAtKi0"
      //add_header
      $vb644 = /(AGQAZABfAGgAZQBhAGQAZQByA|EAZABkAF8AaABlAGEAZABlAHIA|FkZF9oZWFkZX|YQBkAGQAXwBoAGUAYQBkAGUAcg|YWRkX2hlYWRlc|ZGRfaGVhZGVy)/

      $fp1 = "&#10;do&#10;&#09;echo"  // Shells.plist
      $fp2 = "<string>com.cisco.base64</string>"  // Webex
      $fp3 = "video/mp4;base64"
      $fp4 = "<key>Content-Length</key>"
      $fp5 = "<string>yara</string>"
      $fp6 = "<key>Frameworks/base64.framework</key>" ascii /* Webex */
      $fp7 = "<key>Headers/base64.h</key>" ascii /* Webex */
      $fp8 = "database64" ascii fullword
      $fp9 = "<!-- last arg will be replaced by the installer script -->" ascii
      $fp10 = "<key>/usr/local/bin/python</key>"
      $fp11 = "<key>/usr/bin/ruby</key>"
      $fp12 = "installer script"
      $fp13 = "backupgridsoftware."
      $fp14 = "<string>3d45fa493e6db1537783a6ad37e464a9</string>"
      $fp15 = "<string>1815ecf78ce641b94f44d751588ed3ed</string>"
      $fp16 = "<string>3df5ea4616954ada685d14179e43c4aa</string>"
      $fp17 = "<string>1PasswordSafariAppExtension</string>"
   condition:
      filesize < 20KB
      and uint32be(0) == 0x3c3f786d
      and all of ($sr*)
      and @sr2[1] < 0x100
      and ( 
        1 of ($v*) 
        or all of ($p*) 
      )
      and not 1 of ($fp*)
}

// Source: Neo23x0/signature-base yara/gen_hktl_roothelper.yar @ 8a89b3bf5451 - licence: DRL-1.1
rule EXT_SUSP_OBFUSC_macOS_RootHelper_Obfuscated {
	meta:
		author = "im0prtp3"
		description = "Yara for the public tool 'roothelper'. Used by XCSSET (https://gist.github.com/NullArray/f39b026b9e0d19f1e17390a244d679ec)"
		reference = "https://twitter.com/imp0rtp3/status/1401912205621202944"
		date = "2021-06-07"
		score = 65
		id = "7ff91c00-8178-525c-bb41-d09cf7cda588"
	strings:
		$a1 = "E: neither argv[0] nor $_ works." fullword
		
		// Debug Strings - only available when compiled as debug 
		$b1 = "shll=%s\n" fullword
		$b2 = "argv[%d]=%.60s\n" fullword
		$b3 = "getenv(%s)=%s\n" fullword
		$b4 = "argc=%d\n" fullword
		$b5 = "argv=<null>\n" fullword
		
		$c1 = "%s%s%s: %s\n" fullword
		$c2 = "x%lx" fullword
		$c3 = "=%lu %d" fullword
		$c4 = "%lu %d%c" fullword
		
		// Function names
		$f1 = "rmarg"
		$f2 = "chkenv"
		$f3 = "untraceable"
		$f4 = "arc4"
		/* $f5 = "xsh" fullword */
		$f6 = "stte"
		$f7 = "with_file"

		// "key" function
		$opcodes_1 = { 99 F7 7D ?? 4C 63 C2 42 0F B6 14 01 0F B6 3D } 
		// "stte" function
		$opcodes_2 = { C6 [3] 00 00 00 C6 [3] 00 00 00 C6 [3] 00 00 00 8A 05 [2] 00 00 0F B6 [3] 00 00 89 CA } 
		// "chkenv" function
		$opcodes_3 = { E8 [2] FF FF	8B 85 ?? F? FF FF 2B 85 ?? F? FF FF	83 ?? 01 89 85 ?? F? FF FF E9 ?? 00 00 00 } 

		// "rmarg" function
		$weak_opcodes_1 = {48 8B 45 ?? 48 8B 00 48 3B 45 ??	0F 95 C1 88 4D ??} 
		$weak_opcodes_2 = {	48 8B 45 ??	48 83 38 ??	0F 95 C1 88 4D ?? } // rmarg

	condition:
		( uint32(0) == 0xfeedface or uint32(0) == 0xcefaedfe or uint32(0) == 0xfeedfacf or uint32(0) == 0xcffaedfe or uint32(0) == 0xcafebabe or uint32(0) == 0xbebafeca ) and (
			$a1 or 
			3 of ($b*) or 
			5 of ($f*) or 
			all of ($opcodes*) or 
			( 2 of ($b*) and ( 2 of ($c*) or 2 of ($opcodes*) ) ) or
			( 3 of ($c*) and 4 of ($f*) ) or
			( 2 of ($opcodes*) and ( all of ($weak_opcodes*) or 3 of ($c*) ) )
		)
}

// Source: Neo23x0/signature-base yara/expl_macos_switcharoo_dec22.yar @ 8a89b3bf5451 - licence: DRL-1.1
rule EXPL_HKTL_macOS_Switcharoo_CVE_2022_46689_Dec22 {
   meta:
      description = "Detects POCs that exploit privilege escalation vulnerability CVE-2022-46689 on macOS"
      author = "Florian Roth (Nextron Systems)"
      reference = "Internal Research"
      date = "2022-12-19"
      score = 80
      hash1 = "64acd79a37b6f8443250dd33e95bd933ee39fc6d4f35ba6a987dae878d017386"
      hash2 = "6c2ace75000de8a7e8786f28b1b41eed72816991a0961475c6800753bfe9278c"
      hash3 = "6ce080b236ea3aa3b4c992d12af99445ab800abc709c6abbef852a9f0cf219b6"
      hash4 = "83cc4d72686aedf5218f07e60e759b4849b368975b70352dbba6fac4e8cde72b"
      hash5 = "a7b7fcfd609ff653d32c133417c0d3ffd9f581fb6de05ddbdead4d36cb6e3cc2"
      hash6 = "b2a97edb0ddc30ecc1a0b0c0739820bbef787394b44ab997393475de2ebf7b60"
      hash7 = "c7a64c6da5cf5046ae5c683d0264a32027110a2736b4c1b0df294e29a061a865"
      hash8 = "d517cde0d45e6930336538c89b310d5d540a66c921bf6f6f9b952e721b2f6a11"
      hash9 = "d53a559ea9131fe42eacf51431da3adde5a8fd5c2f3198f0d5451ef62ed33888"
      id = "25c551f7-48ae-5e71-b86e-68fb440262e5"
   strings:
      $x1 = "vm_read_overwrite: KERN_SUCCESS:%d KERN_PROTECTION_FAILURE:%d other:%d" ascii fullword
      $x2 = "Execting: %s (posix_spawn returned: %d)" ascii fullword
      $x3 = "/usr/bin/sed -e \"s/rootok/permit/g\" /etc" ascii fullword
      $x4 = "vm_unaligned_copy_switch_race" ascii fullword
      
      $s1 = "RO mapping was modified" ascii fullword
      $s2 = "Ran %d times in %ld seconds with no failure" ascii fullword

      $opa1 = { 4c 89 ee 31 c9 41 b8 00 40 00 00 6a 01 41 5c 41 54 6a 03 58 }
      $opa2 = { e8 ?? 01 00 00 48 8b 05 ?? 0? 00 00 8b 38 48 8b 13 44 8b 4b 14 48 83 ec 08 4c 89 ee 31 c9 }
      $opa3 = { 48 89 45 c8 48 8d 43 08 48 89 45 d0 4c 8b 7d c8 4c 8b 6d d0 6a 64 41 5e 80 7b 60 00 }

      $opb1 = { 55 48 89 e5 48 83 ec 60 48 8b 05 ?1 06 00 00 48 8b 00 48 89 45 f8 0f 28 05 ?b 07 00 00 48 8d 75 d0 }
   condition:
      ( filesize < 400KB and 1 of ($x*) ) or
      (
         ( uint16(0) == 0xfacf or ( uint16(0) == 0xfeca or uint16(0) == 0xfacf or uint32(0) == 0xbebafeca ) ) and 
         filesize < 400KB and
         2 of them
      )
}

// Source: Neo23x0/signature-base yara/expl_macos_switcharoo_dec22.yar @ 8a89b3bf5451 - licence: DRL-1.1
// Note: matches a tampered /etc/pam.d file left by the exploit
rule EXPL_macOS_Switcharoo_Indicator_Dec22 {
   meta:
      description = "Detects indicators found after exploitations of CVE-2022-46689"
      author = "Florian Roth (Nextron Systems)"
      reference = "https://github.com/zhuowei/MacDirtyCowDemo"
      date = "2022-12-19"
      score = 65
      id = "d5d9559a-c19c-5ddc-9d72-701986a9d7ac"
   strings:
      $x1 = "auth       sufficient     pam_permit.so" ascii
   condition:
      filesize < 1KB and $x1
}

// Source: Neo23x0/signature-base yara/gen_armitage.yar @ 8a89b3bf5451 - licence: DRL-1.1
// Note: matches the Armitage package shipped for OS X; strings are platform-neutral
rule Armitage_OSX {
   meta:
      description = "Detects Armitage component"
      license = "Detection Rule License 1.1 https://github.com/Neo23x0/signature-base/blob/master/LICENSE"
      author = "Florian Roth (Nextron Systems)"
      reference = "Internal Research"
      date = "2017-12-24"
      hash1 = "2680d9900a057d553fcb28d84cdc41c3fc18fd224a88a32ee14c9c1b501a86af"
      hash2 = "b7b506f38d0553cd2beb4111c7ef383c821f04cee5169fed2ef5d869c9fbfab3"
      id = "e886e866-c163-56fb-9631-c586e9f23f9e"
   strings:
      $x1 = "resources/covertvpn-injector.exe" fullword ascii
      $s10 = "resources/browserpivot.x64.dll" fullword ascii
      $s17 = "resources/msfrpcd_new.bat" fullword ascii
   condition:
      filesize < 6000KB and 1 of them
}

// ===== airbnb/binaryalert (commit a9c0f06affc35e1f8e45bb77f835b92350c68a0b) - licence Apache-2.0 (https://github.com/airbnb/binaryalert/blob/master/LICENSE)
// The rule text below is copied unchanged from the source; only these comments were added.
// Licensed under the Apache License, Version 2.0 (the "License"); you may not use these rules except in
// compliance with the License. You may obtain a copy of the License at http://www.apache.org/licenses/LICENSE-2.0
// Unless required by applicable law or agreed to in writing, software distributed under the License is distributed
// on an "AS IS" BASIS, WITHOUT WARRANTIES OR CONDITIONS OF ANY KIND, either express or implied.

// Source: airbnb/binaryalert rules/public/MachO.yara @ a9c0f06affc3 - licence: Apache-2.0
// Note: private helper used by the BinaryAlert rules below
private rule MachO
{
    meta:
        description = "Mach-O binaries"
    condition:
        uint32(0) == 0xfeedface or uint32(0) == 0xcefaedfe or uint32(0) == 0xfeedfacf or uint32(0) == 0xcffaedfe or uint32(0) == 0xcafebabe or uint32(0) == 0xbebafeca
}

// Source: airbnb/binaryalert rules/public/malware/macos/malware_macos_apt_sofacy_xagent.yara @ a9c0f06affc3 - licence: Apache-2.0
rule malware_macos_apt_sofacy_xagent
{
    meta:
        description = "sofacy xagent for macOS"
        reference_1 = "http://researchcenter.paloaltonetworks.com/2017/02/unit42-xagentosx-sofacys-xagent-macos-tool/"
        reference_2 = "https://blog.malwarebytes.com/cybercrime/2017/03/two-new-mac-backdoors-discovered/"
        author = "@mimeframe"
        md5 = "4fe4b9560e99e33dabca553e2eeee510"
    strings:
        // malware commands
        $a1 = "remoteShell" ascii wide
        $a2 = "getInfoOSX" ascii wide
        $a3 = "ftpUpload" ascii wide
        $a4 = "startUploading" ascii wide
        $a5 = "deleteFile:"  ascii wide
        $a6 = "executeShellCommand" ascii wide
        $a7 = "getFirefoxPassword" ascii wide
        $a8 = "generateRandomPathAndName" ascii wide
        $a9 = "createCryptPacket" ascii wide
        $a10 = "CameraShot" ascii wide
        $a11 = "7Cryptor" ascii wide
        $a12 = "8ICryptor" ascii wide
        $a13 = "Keylogger" ascii wide
        $a14 = "BootXLoader" ascii wide
        $a15 = "InjectApp" ascii wide
        // unique malware strings
        $b1 = "/Project/XAgentOSX/" ascii wide
        $b2 = "XLoader_OSX" fullword ascii wide
        $b3 = "<span class='keylog_user_keys'>" ascii wide
        $b4 = "<span class='keylog_process'>" ascii wide
        $b5 = "<span class='keylog_spec_key'>" ascii wide
        $b6 = "<font size=4 color=red><pre>Stop take screenshot</pre></font>" ascii wide
        // c2 domains
        $c1 = "http://23.227.196.215/" ascii wide
        $c2 = "http://apple-iclods.org/" ascii wide
        $c3 = "http://apple-checker.org/" ascii wide
        $c4 = "http://apple-uptoday.org/" ascii wide
        $c5 = "http://apple-search.info" ascii wide
        // c2 URL paths
        $d1 = "watch/?" fullword ascii wide
        $d2 = "search/?" fullword ascii wide
        $d3 = "find/?" fullword ascii wide
        $d4 = "results/?" fullword ascii wide
        $d5 = "open/?" fullword ascii wide
        $d6 = "search/?" fullword ascii wide
        $d7 = "close/?" fullword ascii wide
        // c2 URL parameters
        $e1 = "itwm=" fullword ascii wide
        $e2 = "text=" fullword ascii wide
        $e3 = "from=" fullword ascii wide
        $e4 = "itwm=" fullword ascii wide
        $e5 = "ags=" fullword ascii wide
        $e6 = "btnG=" fullword ascii wide
        $e7 = "oprnd=" fullword ascii wide
        $e8 = "itwm=" fullword ascii wide
        $e9 = "utm=" fullword ascii wide
        $e10 = "channel=" fullword ascii wide
    condition:
        MachO and (5 of ($a*) or any of ($b*) or any of ($c*) or 4 of ($d*) or 5 of ($e*))
}

// Source: airbnb/binaryalert rules/public/malware/macos/malware_macos_bella.yara @ a9c0f06affc3 - licence: Apache-2.0
rule malware_macos_bella
{
    meta:
        description = "Bella is a pure python post-exploitation data mining tool & remote administration tool for macOS."
        reference = "https://github.com/Trietptm-on-Security/Bella"
        author = "@mimeframe"
    strings:
        // Bella.py
        $a1 = "Verified! [2FV Enabled] Account ->" wide ascii
        $a2 = "There is no root shell to perform this command. See [rooter] manual entry." wide ascii
        $a3 = "Attempt to escalate Bella to root through a variety of attack vectors." wide ascii
        $a4 = "BELLA IS NOW RUNNING. CONNECT TO BELLA FROM THE CONTROL CENTER." wide ascii
        // Control Center.py
        $b1 = "user_pass_phish" fullword wide ascii
        $b2 = "bella_info" fullword wide ascii
        $b3 = "get_root" fullword wide ascii
        // Builder
        $c1 = "Please specify a bella server." wide ascii
        $c2 = "What port should Bella connect on [Default is 4545]:" wide ascii
    condition:
        any of ($a*) or all of ($b*) or all of ($c*)
}

// Source: airbnb/binaryalert rules/public/malware/macos/malware_macos_macspy.yara @ a9c0f06affc3 - licence: Apache-2.0
rule malware_macos_macspy
{
    meta:
        description = "macSpy is a malware-as-a-service (MaaS) product advertised as the most sophisticated Mac spyware ever"
        reference = "https://www.alienvault.com/blogs/labs-research/macspy-os-x-rat-as-a-service"
        author = "AlienVault Labs"
        md5 = "6c03e4a9bcb9afaedb7451a33c214ae4"
    strings:
        $header0 = {cf fa ed fe}
        $header1 = {ce fa ed fe}
        $header2 = {ca fe ba be}
        $c1 = { 76 31 09 00 76 32 09 00 76 33 09 00 69 31 09 00 69 32 09 00 69 33 09 00 69 34 09 00 66 31 09 00 66 32 09 00 66 33 09 00 66 34 09 00 74 63 3A 00 }
    condition:
        ($header0 at 0 or $header1 at 0 or $header2 at 0) and $c1
}

// Source: airbnb/binaryalert rules/public/malware/macos/malware_macos_marten4n6_evilosx.yara @ a9c0f06affc3 - licence: Apache-2.0
rule malware_macos_marten4n6_evilosx
{
    meta:
        description = "EvilOSX is a pure python, post-exploitation, RAT (Remote Administration Tool) for macOS / OSX."
        reference = "https://github.com/Marten4n6/EvilOSX"
        author = "@mimeframe"
    strings:
        // EvilOSX.py commands
        $a1 = "icloud_phish_stop" fullword wide ascii
        $a2 = "icloud_contacts" fullword wide ascii
        $a3 = "itunes_backups" fullword wide ascii
        $a4 = "chrome_passwords" fullword wide ascii
        $a5 = "Starting EvilOSX..." wide ascii
    condition:
        4 of ($a*)
}

// Source: airbnb/binaryalert rules/public/malware/macos/malware_macos_neoneggplant_eggshell.yara @ a9c0f06affc3 - licence: Apache-2.0
rule malware_macos_neoneggplant_eggshell
{
    meta:
        description = "EggShell is an iOS and macOS post exploitation surveillance pentest tool written in Python."
        reference = "https://github.com/neoneggplant/EggShell"
        author = "@mimeframe"
    strings:
        // eggshell.py
        $a1 = "Created By Lucas Jackson (@neoneggplant)" wide ascii
        $a2 = "SET LHOST (Leave blank for" wide ascii
        $a3 = "SET LPORT (Leave blank for" wide ascii
        // esplios
        $b1 = "/tmp/.esplog" wide ascii
        $b2 = "spGHbigdxMBJpbOCAr3rnS3inCdYQyZV" wide ascii
        $b3 = "keylogclear" wide ascii
        $b4 = "getpasscode" wide ascii
        // esplosx
        $c1 = "spGHbigdxMBJpbOCAr3rnS3inCdYQyZV" wide ascii
        $c2 = "getfacebook" wide ascii
        $c3 = "type is eggsu" wide ascii
        $c4 = "rmpersistence" wide ascii
    condition:
        all of ($a*) or 3 of ($b*) or 3 of ($c*)
}

// Source: airbnb/binaryalert rules/public/malware/macos/malware_macos_proton_rat_generic.yara @ a9c0f06affc3 - licence: Apache-2.0
rule malware_macos_proton_rat_generic
{
    meta:
        description = "https://www.hackread.com/hackers-selling-undetectable-proton-mac-malware/"
        reference = "https://objective-see.com/blog/blog_0x1D.html"
        author = "@mimeframe"
        md5 = "6a2d0c8b20efc3fa283176a4bc76d6fd"
    strings:
        // https://github.com/facebook/SocketRocket
        $a1 = "SRWebSocket"  nocase wide ascii
        $a2 = "SocketRocket"  nocase wide ascii
        // https://github.com/joeroback/SSHTunnel/
        $b1 = "SSH tunnel not launched" nocase wide ascii
        $b2 = "SSH tunnel still running" nocase wide ascii
        $b3 = "SSH tunnel already launched" nocase wide ascii
        $b4 = "Entering interactive session." nocase wide ascii
    condition:
        MachO and any of ($a*) and any of ($b*)
}

// Source: airbnb/binaryalert rules/public/hacktool/macos/hacktool_macos_exploit_cve_2015_5889.yara @ a9c0f06affc3 - licence: Apache-2.0
rule hacktool_macos_exploit_cve_5889
{
    meta:
        description = "http://www.cvedetails.com/cve/cve-2015-5889"
        reference = "https://www.exploit-db.com/exploits/38371/"
        author = "@mimeframe"
    strings:
        $a1 = "/etc/sudoers" fullword wide ascii
        $a2 = "/etc/crontab" fullword wide ascii
        $a3 = "* * * * * root echo" wide ascii
        $a4 = "ALL ALL=(ALL) NOPASSWD: ALL" wide ascii
        $a5 = "/usr/bin/rsh" fullword wide ascii
        $a6 = "localhost" fullword wide ascii
    condition:
        all of ($a*)
}

// Source: airbnb/binaryalert rules/public/hacktool/macos/hacktool_macos_exploit_tpwn.yara @ a9c0f06affc3 - licence: Apache-2.0
rule hacktool_macos_exploit_tpwn
{
    meta:
        description = "tpwn exploits a null pointer dereference in XNU to escalate privileges to root."
        reference = "https://www.rapid7.com/db/modules/exploit/osx/local/tpwn"
        author = "@mimeframe"
    strings:
        $a1 = "[-] Couldn't find a ROP gadget, aborting." wide ascii
        $a2 = "leaked kaslr slide," wide ascii
        $a3 = "didn't get root, but this system is vulnerable." wide ascii
        $a4 = "Escalating privileges! -qwertyoruiop" wide ascii
    condition:
        2 of ($a*)
}

// Source: airbnb/binaryalert rules/public/hacktool/macos/hacktool_macos_juuso_keychaindump.yara @ a9c0f06affc3 - licence: Apache-2.0
rule hacktool_macos_juuso_keychaindump
{
    meta:
        description = "For reading OS X keychain passwords as root."
        reference = "https://github.com/juuso/keychaindump"
        author = "@mimeframe"
    strings:
        $a1 = "[-] Too many candidate keys to fit in memory" wide ascii
        $a2 = "[-] Could not allocate memory for key search" wide ascii
        $a3 = "[-] Too many credentials to fit in memory" wide ascii
        $a4 = "[-] The target file is not a keychain file" wide ascii
        $a5 = "[-] Could not find the securityd process" wide ascii
        $a6 = "[-] No root privileges, please run with sudo" wide ascii
    condition:
        4 of ($a*)
}

// Source: airbnb/binaryalert rules/public/hacktool/macos/hacktool_macos_n0fate_chainbreaker.yara @ a9c0f06affc3 - licence: Apache-2.0
rule hacktool_macos_n0fate_chainbreaker
{
    meta:
        description = "chainbreaker can extract user credential in a Keychain file with Master Key or user password in forensically sound manner."
        reference = "https://github.com/n0fate/chainbreaker"
        author = "@mimeframe"
    strings:
        $a1 = "[!] Private Key Table is not available" wide ascii
        $a2 = "[!] Public Key Table is not available" wide ascii
        $a3 = "[-] Decrypted Private Key" wide ascii
    condition:
        all of ($a*)
}

// Source: airbnb/binaryalert rules/public/hacktool/macos/hacktool_macos_ptoomey3_keychain_dumper.yara @ a9c0f06affc3 - licence: Apache-2.0
rule hacktool_macos_ptoomey3_keychain_dumper
{
    meta:
        description = "Keychain dumping utility."
        reference = "https://github.com/ptoomey3/Keychain-Dumper"
        author = "@mimeframe"
    strings:
        $a1 = "keychain_dumper" wide ascii
        $a2 = "/var/Keychains/keychain-2.db" wide ascii
        $a3 = "<key>keychain-access-groups</key>" wide ascii
        $a4 = "SELECT DISTINCT agrp FROM genp UNION SELECT DISTINCT agrp FROM inet" wide ascii
        $a5 = "dumpEntitlements" wide ascii
    condition:
        all of ($a*)
}

// Source: airbnb/binaryalert rules/public/hacktool/macos/hacktool_macos_manwhoami_icloudcontacts.yara @ a9c0f06affc3 - licence: Apache-2.0
rule hacktool_macos_manwhoami_icloudcontacts
{
    meta:
        description = "Pulls iCloud Contacts for an account. No dependencies. No user notification."
        reference = "https://github.com/manwhoami/iCloudContacts"
        author = "@mimeframe"
    strings:
        $a1 = "https://setup.icloud.com/setup/authenticate/" wide ascii
        $a2 = "https://p04-contacts.icloud.com/" wide ascii
        $a3 = "HTTP Error 401: Unauthorized. Are you sure the credentials are correct?" wide ascii
        $a4 = "HTTP Error 404: URL not found. Did you enter a username?" wide ascii
    condition:
        3 of ($a*)
}

// Source: airbnb/binaryalert rules/public/hacktool/macos/hacktool_macos_manwhoami_mmetokendecrypt.yara @ a9c0f06affc3 - licence: Apache-2.0
rule hacktool_macos_manwhoami_mmetokendecrypt
{
    meta:
        description = "This program decrypts / extracts all authorization tokens on macOS / OS X / OSX."
        reference = "https://github.com/manwhoami/MMeTokenDecrypt"
        author = "@mimeframe"
    strings:
        $a1 = "security find-generic-password -ws 'iCloud'" wide ascii
        $a2 = "ERROR getting iCloud Decryption Key" wide ascii
        $a3 = "Could not find MMeTokenFile. You can specify the file manually." wide ascii
        $a4 = "Decrypting token plist ->" wide ascii
        $a5 = "Successfully decrypted token plist!" wide ascii
    condition:
        3 of ($a*)
}

// Source: airbnb/binaryalert rules/public/hacktool/macos/hacktool_macos_manwhoami_osxchromedecrypt.yara @ a9c0f06affc3 - licence: Apache-2.0
rule hacktool_macos_manwhoami_osxchromedecrypt
{
    meta:
        description = "Decrypt Google Chrome / Chromium passwords and credit cards on macOS / OS X."
        reference = "https://github.com/manwhoami/OSXChromeDecrypt"
        author = "@mimeframe"
    strings:
        $a1 = "Credit Cards for Chrome Profile" wide ascii
        $a2 = "Passwords for Chrome Profile" wide ascii
        $a3 = "Unknown Card Issuer" wide ascii
        $a4 = "ERROR getting Chrome Safe Storage Key" wide ascii
        $b1 = "select name_on_card, card_number_encrypted, expiration_month, expiration_year from credit_cards" wide ascii
        $b2 = "select username_value, password_value, origin_url, submit_element from logins" wide ascii
    condition:
        3 of ($a*) or all of ($b*)
}

// Source: airbnb/binaryalert rules/public/hacktool/macos/hacktool_macos_macpmem.yara @ a9c0f06affc3 - licence: Apache-2.0
rule hacktool_macos_macpmem
{
    meta:
        description = "MacPmem enables read/write access to physical memory on macOS. Can be used by CSIRT teams and attackers."
        reference = "https://github.com/google/rekall/tree/master/tools/osx/MacPmem"
        author = "@mimeframe"
    strings:
        // osxpmem
        $a1 = "%s/MacPmem.kext" wide ascii
        $a2 = "The Pmem physical memory imager." wide ascii
        $a3 = "The OSXPmem memory imager." wide ascii
        $a4 = "These AFF4 Volumes will be loaded and their metadata will be parsed before the program runs." wide ascii
        $a5 = "Pmem driver version incompatible. Reported" wide ascii
        $a6 = "Memory access driver left loaded since you specified the -l flag." wide ascii
        // kext
        $b1 = "Unloading MacPmem" wide ascii
        $b2 = "MacPmem load tag is" wide ascii
    condition:
        MachO and 2 of ($a*) or all of ($b*)
}

// Source: airbnb/binaryalert rules/public/hacktool/macos/hacktool_macos_keylogger_b4rsby_swiftlog.yara @ a9c0f06affc3 - licence: Apache-2.0
rule hacktool_macos_keylogger_b4rsby_swiftlog
{
    meta:
        description = "Dirty user level command line keylogger hacked together in Swift."
        reference = "https://github.com/b4rsby/SwiftLog"
        author = "@mimeframe"
    strings:
        $a1 = "You need to enable the keylogger in the System Prefrences" wide ascii
    condition:
        all of ($a*)
}

// Source: airbnb/binaryalert rules/public/hacktool/macos/hacktool_macos_keylogger_caseyscarborough.yara @ a9c0f06affc3 - licence: Apache-2.0
rule hacktool_macos_keylogger_caseyscarborough
{
    meta:
        description = "A simple and easy to use keylogger for macOS."
        reference = "https://github.com/caseyscarborough/keylogger"
        author = "@mimeframe"
    strings:
        $a1 = "/var/log/keystroke.log" wide ascii
        $a2 = "ERROR: Unable to create event tap." wide ascii
        $a3 = "Keylogging has begun." wide ascii
        $a4 = "ERROR: Unable to open log file. Ensure that you have the proper permissions." wide ascii
    condition:
        2 of ($a*)
}

// Source: airbnb/binaryalert rules/public/hacktool/macos/hacktool_macos_keylogger_dannvix.yara @ a9c0f06affc3 - licence: Apache-2.0
rule hacktool_macos_keylogger_dannvix
{
    meta:
        description = "A simple keylogger for macOS."
        reference = "https://github.com/dannvix/keylogger-osx"
        author = "@mimeframe"
    strings:
        $a1 = "/var/log/keystroke.log" wide ascii
        $a2 = "<forward-delete>" wide ascii
        $a3 = "<unknown>" wide ascii
    condition:
        all of ($a*)
}

// Source: airbnb/binaryalert rules/public/hacktool/macos/hacktool_macos_keylogger_eldeveloper_keystats.yara @ a9c0f06affc3 - licence: Apache-2.0
rule hacktool_macos_keylogger_eldeveloper_keystats
{
    meta:
        description = "A simple keylogger for macOS."
        reference = "https://github.com/ElDeveloper/keystats"
        author = "@mimeframe"
    strings:
        $a1 = "YVBKeyLoggerPerishedNotification" wide ascii
        $a2 = "YVBKeyLoggerPerishedByLackOfResponseNotification" wide ascii
        $a3 = "YVBKeyLoggerPerishedByUserChangeNotification" wide ascii
    condition:
        2 of ($a*)
}

// Source: airbnb/binaryalert rules/public/hacktool/macos/hacktool_macos_keylogger_giacomolaw.yara @ a9c0f06affc3 - licence: Apache-2.0
rule hacktool_macos_keylogger_giacomolaw
{
    meta:
        description = "A simple keylogger for macOS."
        reference = "https://github.com/GiacomoLaw/Keylogger"
        author = "@mimeframe"
    strings:
        $a1 = "ERROR: Unable to access keystroke log file. Please make sure you have the correct permissions." wide ascii
        $a2 = "ERROR: Unable to create event tap." wide ascii
        $a3 = "Keystrokes are now being recorded" wide ascii
    condition:
        2 of ($a*)
}

// Source: airbnb/binaryalert rules/public/hacktool/macos/hacktool_macos_keylogger_logkext.yara @ a9c0f06affc3 - licence: Apache-2.0
rule hacktool_macos_keylogger_logkext
{
    meta:
        description = "LogKext is an open source keylogger for Mac OS X, a product of FSB software."
        reference = "https://github.com/SlEePlEs5/logKext"
        author = "@mimeframe"
    strings:
        // daemon
        $a1 = "logKextPassKey" wide ascii
        $a2 = "Couldn't get system keychain:" wide ascii
        $a3 = "Error finding secret in keychain" wide ascii
        $a4 = "com_fsb_iokit_logKext" wide ascii
        // client
        $b1 = "logKext Password:" wide ascii
        $b2 = "Logging controls whether the daemon is logging keystrokes (default is on)." wide ascii
        // logkextkeygen
        $c1 = "logKextPassKey" wide ascii
        $c2 = "Error: couldn't create secAccess" wide ascii
        // logkext
        $d1 = "IOHIKeyboard" wide ascii
        $d2 = "Clear keyboards called with kextkeys" wide ascii
        $d3 = "Added notification for keyboard" wide ascii
    condition:
        3 of ($a*) or all of ($b*) or all of ($c*) or all of ($d*)
}

// Source: airbnb/binaryalert rules/public/hacktool/macos/hacktool_macos_keylogger_roxlu_ofxkeylogger.yara @ a9c0f06affc3 - licence: Apache-2.0
rule hacktool_macos_keylogger_roxlu_ofxkeylogger
{
    meta:
        description = "ofxKeylogger keylogger."
        reference = "https://github.com/roxlu/ofxKeylogger"
        author = "@mimeframe"
    strings:
        $a1 = "keylogger_init" wide ascii
        $a2 = "install_keylogger_hook function not found in dll." wide ascii
        $a3 = "keylogger_set_callback" wide ascii
    condition:
        all of ($a*)
}

// Source: airbnb/binaryalert rules/public/hacktool/macos/hacktool_macos_keylogger_skreweverything_swift.yara @ a9c0f06affc3 - licence: Apache-2.0
rule hacktool_macos_keylogger_skreweverything_swift
{
    meta:
        description = "It is a simple and easy to use keylogger for macOS written in Swift."
        reference = "https://github.com/SkrewEverything/Swift-Keylogger"
        author = "@mimeframe"
    strings:
        $a1 = "Can't create directories!" wide ascii
        $a2 = "Can't create manager" wide ascii
        $a3 = "Can't open HID!" wide ascii
        $a4 = "PRINTSCREEN" wide ascii
        $a5 = "LEFTARROW" wide ascii
    condition:
        4 of ($a*)
}

// ===== ditekshen/detection (commit e76c93dcdedff04076380ffc60ea54e45b313635) - licence BSD-2-Clause (https://github.com/ditekshen/detection/blob/master/LICENSE.txt)
// The rule text below is copied unchanged from the source; only these comments were added.
//
// Copyright 2021 by ditekSHen (https://github.com/ditekshen/detection).
//
// The 2-Clause BSD License
//
// Redistribution and use in source and binary forms, with or without modification, are permitted provided that the following conditions are met:
// 1. Redistributions of source code must retain the above copyright notice, this list of conditions and the following disclaimer.
// 2. Redistributions in binary form must reproduce the above copyright notice, this list of conditions and the following disclaimer in the documentation and/or other materials provided with the distribution.
// THIS SOFTWARE IS PROVIDED BY THE COPYRIGHT HOLDERS AND CONTRIBUTORS "AS IS" AND ANY EXPRESS OR IMPLIED WARRANTIES, INCLUDING, BUT NOT LIMITED TO, THE IMPLIED WARRANTIES OF MERCHANTABILITY AND FITNESS FOR A PARTICULAR PURPOSE ARE DISCLAIMED. IN NO EVENT SHALL THE COPYRIGHT HOLDER OR CONTRIBUTORS BE LIABLE FOR ANY DIRECT, INDIRECT, INCIDENTAL, SPECIAL, EXEMPLARY, OR CONSEQUENTIAL DAMAGES (INCLUDING, BUT NOT LIMITED TO, PROCUREMENT OF SUBSTITUTE GOODS OR SERVICES; LOSS OF USE, DATA, OR PROFITS; OR BUSINESS INTERRUPTION) HOWEVER CAUSED AND ON ANY THEORY OF LIABILITY, WHETHER IN CONTRACT, STRICT LIABILITY, OR TORT (INCLUDING NEGLIGENCE OR OTHERWISE) ARISING IN ANY WAY OUT OF THE USE OF THIS SOFTWARE, EVEN IF ADVISED OF THE POSSIBILITY OF SUCH DAMAGE.

// Source: ditekshen/detection yara/malware.yar @ e76c93dcdedf - licence: BSD-2-Clause
rule MALWARE_Osx_MacSearch {
    meta:
        author = "ditekSHen"
        description = "Detects MacSearch adware"
    strings:
        $s1 = "open -a safari" ascii
        $s2 = "/INDownloader" ascii
        $s3 = "/safefinder" ascii
        $s4 = "/INEncryptor" ascii
        $s5 = "/INInstallerFlow" ascii
        $s6 = "/INConfiguration" ascii
        $s7 = "/INChromeAndFFSetter" ascii
        $s8 = "/INSafariSetter" ascii
        $s9 = "/bin/launchctl" fullword ascii
        $s10 = "/usr/bin/csrutil" fullword ascii
        $s11 = "_Tt%cSs%zu%.*s%s" fullword ascii
        $s12 = "_Tt%c%zu%.*s%zu%.*s%s" fullword ascii
        $s13 = "/macap/safefinder_Obf/safefinder/" ascii
        $s14 = "/safefinder.build/Release/macsearch.build/" ascii
    condition:
        uint16(0) == 0xfacf and 10 of them
}

// Source: ditekshen/detection yara/malware.yar @ e76c93dcdedf - licence: BSD-2-Clause
rule MALWARE_Osx_Genieo {
    meta:
        author = "ditekSHen"
        description = "Detects LinqurySearch/Genieo adware"
        clamav_sig = "MALWARE.Osx.Trojan.Genieo"
    strings:
        $s1 = "<key>com.apple.security.get-task-allow</key>" fullword ascii
        $s2 = "U1QQFXAfCxAfRUNCH1JZXh9" ascii
        $s3 = "XVFTQ1VRQlNYH" ascii
        $s4 = "dF9HXlxfUVQQVUJCX0IQHRB" ascii
        $s5 = "Value:forHTTPHeaderField:" ascii
        $s6 = "postContent:::" fullword ascii
        $s7 = "postLog:" fullword ascii
        $s8 = "initWithBase64EncodedString:options:" fullword ascii
        $s9 = "do shell script \"%@\" with administrator privileges" fullword ascii
        $s10 = /LinqurySearch-[a-f0-9]{40,}/
    condition:
        uint16(0) == 0xfacf and 6 of them
}

// Source: ditekshen/detection yara/malware.yar @ e76c93dcdedf - licence: BSD-2-Clause
rule MALWARE_Osx_AMCPCVARK {
    meta:
        author = "ditekSHen"
        description = "Detects OSX TechyUtils/PCVARK adware"
        clamav_sig = "MALWARE.Osx.Adware.AMC-PCVARK-TechyUtils"
    strings:
        $s1 = "Mac Auto Fixer.app" fullword ascii
        $s2 = "com.techyutil.macautofixer" fullword ascii
        $s3 = "com.findApp.findApp" ascii
        $s4 = "Library/Preferences/%@.plist" fullword ascii
        $s5 = "Library/%@/%@" fullword ascii
        $s6 = "Library/Application Support/%@/%@" fullword ascii
        $s7 = "sleep 3; rm -rf \"%@\"" fullword ascii
        $s8 = "Silently calling url: %@" ascii

        $cnc1 = "cloudfront.net/getdetails" ascii
        $cnc2 = "trk.entiretrack.com/trackerwcfsrv/tracker.svc/trackOffersAccepted/?" ascii
        $cnc3 = "pxl=%@&x-count=1&utm_source=%@&lpid=0&utm_content=&utm_term=&x-base=&utm_medium=%@&utm_publisher=%@&offerpxl=&x-fetch=1&utm_campaign=@&affiliateid=&x-at=&btnid=" ascii

        $x1 = "mafsysinfo" fullword ascii
        $x2 = "MAF4497_MAF4399_MAF2204" ascii

        $developerid = "Developer ID Application: Rahul Gahlot (RZ74UYT742)" ascii
    condition:
        uint16(0) == 0xfacf and (6 of ($s*) or 2 of ($cnc*) or all of ($x*) or $developerid)
}

// Source: ditekshen/detection yara/malware.yar @ e76c93dcdedf - licence: BSD-2-Clause
rule MALWARE_Osx_TechyUtils {
    meta:
        author = "ditekSHen"
        description = "Detects TechyUtils OSX packages"
        clamav_sig = "MALWARE.Osx.Trojan.TechyUtils"
    strings:
        $s1 = "__ZL58__arclite_NSMutableDictionary__" ascii
        $s2 = "__ZL46__arclite_NSDictionary_" ascii
        $s3 = "<key>com.apple.security.get-task-allow</key>" fullword ascii
        $s4 = "/productprice.svc/GetCountryCode" ascii
        $s5 = "@_pthread_mutex_lock" fullword ascii
        $s6 = "_mh_execute_header" fullword ascii
        $s7 = "/Users/prasoon/Documents/" ascii
        $developerid = "Developer ID Application: Techyutils Software Private Limited (VS9Q8BRRRJ)" ascii
    condition:
        uint16(0) == 0xfacf and (all of ($s*) or $developerid)
}

// Source: ditekshen/detection yara/malware.yar @ e76c93dcdedf - licence: BSD-2-Clause
rule MALWARE_Osx_MaxOfferDeal {
    meta:
        author = "ditekSHen"
        description = "Detects macOS MaxOfferDeal adware"
        clamav_sig = "MALWARE.Osx.Adware.MaxOfferDeal"
    strings:
        $s1 = "clEvE15obfuscated_data" ascii
        $s2 = "%.*s.%.*s" fullword ascii
        $s3 = "_Tt%cSs%zu%.*s%s" fullword ascii
        $s4 = "_Tt%c%zu%.*s%zu%.*s%s" fullword ascii
        $s5 = "__ZL20tFirefoxProfilesPath" ascii
        $s6 = "__ZL22tFirefoxSearchFileName" ascii
        $s7 = "__ZL37tFirefoxDefaultProfileFolderExtension" ascii
        $s8 = "__ZL21tFirefoxPrefsFileName" ascii
        $s9 = "__GLOBAL__sub_I_Firefox.mm" ascii
        $s10 = "add_image_hook_" ascii
        $s11 = "/Library/Caches/com.apple.xbs/Sources/arclite/arclite-66/source/" fullword ascii
    condition:
        uint16(0) == 0xfacf and all of them
}

// Source: ditekshen/detection yara/malware.yar @ e76c93dcdedf - licence: BSD-2-Clause
// Note: commercial monitoring (stalkerware-like) software
rule MALWARE_Osx_RealtimeSpy {
    meta:
        author = "ditekSHen"
        description = "Detects macOS RealtimeSpy monitoring app"
        clamav_sig = "MALWARE.Osx.Trojan.RealtimeSpy"
    strings:
        $x1 = "SPYAGENT4HASHCIPHER" fullword ascii
        $x2 = ":username:password:acctid:compUser:compName:" ascii
        $x3 = ":username:password:acctid:compName:" ascii
        $x4 = "://www.realtime-spy-mac.com/" ascii
        $x5 = "/Users/spytech/" ascii
        $x6 = "shell script \"touch /private/var/db/.AccessibilityAPIEnabled\" password \"pwd\" with administrator privileges" ascii
        $x7 = "Content-Disposition: form-data; name=\"raptor_" ascii

        $c1 = "_OBJC_CLASS_$_LocationLogger" fullword ascii
        $c2 = "_OBJC_CLASS_$_MonitoringFunctions" fullword ascii
        $c3 = "_OBJC_CLASS_$_ProcessLogger" fullword ascii
        $c4 = "_OBJC_CLASS_$_RealtimeLoggingFunctions" fullword ascii
        $c5 = "_OBJC_CLASS_$_Realtime_SpyAppDelegate" fullword ascii
        $c6 = "_OBJC_CLASS_$_ScreenshotLogger" fullword ascii
        $c7 = "_OBJC_CLASS_$_Uploader" fullword ascii
        $c8 = "_OBJC_CLASS_$_UsageLogger" fullword ascii
        $c9 = "_OBJC_CLASS_$_WebsiteLogger" fullword ascii
    condition:
        uint16(0) == 0xfacf and (2 of ($x*) or 2 of ($c*))
}

// Source: ditekshen/detection yara/malware.yar @ e76c93dcdedf - licence: BSD-2-Clause
// Note: the source names the family "WindTrail"; it is known as WindTail
rule MALWARE_Osx_WindTrail {
    meta:
        author = "ditekSHen"
        description = "Detects WindTrail OSX trojan"
        clamav_sig = "MALWARE.Osx.Trojan.WindTrail"
    strings:
        $s1 = "m_ComputerName_UserName" fullword ascii
        $s2 = "m_uploadURL" fullword ascii
        $s3 = "m_logString" fullword ascii
        $s4 = "GenrateDeviceName" fullword ascii
        $s5 = "open -a" fullword ascii
        $s6 = "AESEncryptFile:toFile:usingPassphrase:error:" fullword ascii
        $s7 = "scheduledTimerWithTimeInterval:target:selector:userInfo:repeats:" fullword ascii
        $s8 = "_kLSSharedFileListSessionLoginItems" fullword ascii
        $developerid = "Developer ID Application: warren portman (95RKE2AA8F)" ascii
    condition:
        uint16(0) == 0xfacf and (all of ($s*) or $developerid)
}

// Source: ditekshen/detection yara/malware.yar @ e76c93dcdedf - licence: BSD-2-Clause
rule MALWARE_Osx_LamePyre {
    meta:
        description = "Detects LamePyre"
    strings:
        // wFlow
        $s1 = "/Automator/Run Shell" ascii
        $s2 = "curl " ascii
        $s3 = "base64" ascii
        $s4 = "screencapture" ascii
        $s5 = "handler.php"
        $s6 = "zip" ascii
        // Persistence scripts
        $ps1 = "base64.b64decode" ascii
        $ps2 = "dXJsbGliM" ascii         // urllib2
        $ps3 = "c3VicHJvY2Vz" ascii      // subprocess
        $ps4 = "aW5kZXguYXN" ascii       // index.asp
        $sp5 = "YWRkaGVhZGVy" ascii      // addheader
    condition:
        all of ($ps*) or 5 of ($s*)
}

// Source: ditekshen/detection yara/malware.yar @ e76c93dcdedf - licence: BSD-2-Clause
rule MALWARE_Osx_DazzleSpy {
    meta:
        author = "ditekSHen"
        description = "Attemp at hunting for DazzleSpy"
    strings:
        $x1 = "/osxrk_commandline/" ascii wide nocase
        $x2 = "/Users/wangping/pangu/" ascii wide nocase
        $s1 = "heartbeat" ascii wide
        $s2 = "scanFiles" ascii wide
        $s3 = "restartCMD" ascii wide
        $s4 = "downloadFile" ascii wide
        $s5 = "RDPInfo" ascii wide
    condition:
        uint16(0) == 0xfacf and (all of ($x*) or all of ($s*) or (1 of ($x*) and 3 of ($s*)))
}

// Source: ditekshen/detection yara/malware.yar @ e76c93dcdedf - licence: BSD-2-Clause
// Note: cross-platform rule (ELF and Mach-O)
rule MALWARE_Multi_POOLRAT {
    meta:
        author = "ditekshen"
        description = "Detects POOLRAT"
        clamav1 = "MALWARE.Osx.Trojan.POOLRAT"
        clamav2 = "MALWARE.Linux.Trojan.POOLRAT"
    strings:
        $s1 = "MSG_CmdP" ascii
        $s2 = "MSG_WriteConfigP" ascii
        $s3 = "MSG_SecureDelP" ascii
        $s4 = "ConnectToProxyP" ascii
        $s5 = "MSG_KeepConP" ascii
        $s6 = "MSG_SleepP" ascii
        $s7 = "MSG_TestP" ascii
        $s8 = "MSG_SetPathP" ascii
    condition: 
        (uint16(0) == 0x457f or uint16(0) == 0xfacf or uint16(0) == 0xfeca) and 7 of them
}

// Source: ditekshen/detection yara/malware.yar @ e76c93dcdedf - licence: BSD-2-Clause
// Note: cross-platform rule (ELF and Mach-O)
rule MALWARE_Multi_PondRAT {
    meta:
        author = "ditekshen"
        description = "Detects PondRAT"
        clamav1 = "MALWARE.Osx.Trojan.PondRAT"
        clamav2 = "MALWARE.Linux.Trojan.PondRAT"
    strings:
        $s1 = "MsgDown" ascii
        $s2 = "MsgUp" ascii
        $s3 = "MsgRun" ascii
        $s4 = "MsgCmd" ascii
        $s5 = "CryptPayload" ascii
        $s6 = "RecvPayload" ascii
        $s7 = "csleepi" ascii
        $s8 = "FConnectProxy" ascii
    condition: 
        (uint16(0) == 0x457f or uint16(0) == 0xfacf or uint16(0) == 0xfeca) and 7 of them
}

// Source: ditekshen/detection yara/indicator_rmm.yar @ e76c93dcdedf - licence: BSD-2-Clause
// Note: legitimate remote-access software; report it as riskware
rule INDICATOR_OSX_RMM_DWAgent {
    meta:
        author = "ditekSHen"
        description = "Detect DWAgent Remote Administration Tool macOS run"
        clamav1 = "INDICATOR.Osx.RMM.DWAgent-RUN"
        reference1 = "https://github.com/ditekshen/detection/blob/master/RMM_Inventory.csv"
        reference2 = "https://www.cisa.gov/news-events/cybersecurity-advisories/aa23-025a"
        reference3 = "https://www.cisa.gov/sites/default/files/2023-06/Guide%20to%20Securing%20Remote%20Access%20Software_clean%20Final_508c.pdf"
        reference4 = "https://www.cisa.gov/sites/default/files/2023-08/JCDC_RMM_Cyber_Defense_Plan_TLP_CLEAR_508c_1.pdf"
    strings:
        $s1 = "net.dwservice.DWAgent" ascii
        $s2 = "-[DWADelegate" ascii
        $s3 = "customWindowsToEnterFullScreenForWindow:onScreen:" ascii
    condition:
        uint16(0) == 0xfeca and all of them
}

// Source: ditekshen/detection yara/indicator_tools.yar @ e76c93dcdedf - licence: BSD-2-Clause
rule INDICATOR_TOOL_PWS_KeychainDumper {
    meta:
        author = "ditekSHen"
        description = "Detects macOS certificate/password keychain dumping tool"
        clamav_sig = "INDICATOR_Osx.Tool.PWS.KeychainDumper"
    strings:
        $s1 = "_getEmptyKeychainItemString" fullword ascii
        $s2 = "NdumpKeychainEntitlements" fullword ascii
        $s3 = "_dumpKeychainEntitlements" fullword ascii
    condition:
        (uint16(0) == 0xfeca or uint16(0) == 0xfacf) and all of them
}

// Source: ditekshen/detection yara/indicator_tools.yar @ e76c93dcdedf - licence: BSD-2-Clause
// Note: cross-platform rule (PE, ELF and Mach-O)
rule INDICATOR_TOOL_Sliver {
    meta:
        author = "ditekSHen"
        description = "Detects Sliver implant cross-platform adversary emulation/red team"
    strings:
        $x1 = "github.com/bishopfox/sliver/protobuf/sliverpbb." ascii
        $s1 = ".commonpb.ResponseR" ascii
        $s2 = ".PortfwdProtocol" ascii
        $s3 = ".WGTCPForwarder" ascii
        $s4 = ".WGSocksServerR" ascii
        $s5 = ".PivotEntryR" ascii
        $s6 = ".BackdoorReq" ascii
        $s7 = ".ProcessDumpReq" ascii
        $s8 = ".InvokeSpawnDllReq" ascii
        $s9 = ".SpawnDll" ascii
        $s10 = ".TCPPivotReq" ascii
    condition:
        (uint16(0) == 0x5a4d or uint16(0) == 0x457f or uint16(0) == 0xfacf) and (1 of ($x*) or 5 of ($s*))
}

// Source: ditekshen/detection yara/indicator_tools.yar @ e76c93dcdedf - licence: BSD-2-Clause
// Note: cross-platform rule (PE and Mach-O)
rule INDICATOR_TOOL_CNC_Earthworm {
    meta:
        author = "ditekSHen"
        description = "Detects Earthworm C&C Windows/macOS tool"
    strings:
        $s1 = "lcx_tran 0.0.0.0:%d <--[%4d usec]--> %s:%d" fullword ascii
        $s2 = "ssocksd 0.0.0.0:%d <--[%4d usec]--> socks server" fullword ascii
        $s3 = "rcsocks 0.0.0.0:%d <--[%4d usec]--> 0.0.0.0:%d" fullword ascii
        $s4 = "rssocks %s:%d <--[%4d usec]--> socks server" fullword ascii
        $s5 = "--> %3d <-- (close)used/unused  %d/%d" fullword ascii
        $s6 = "<-- %3d --> (open)used/unused  %d/%d" fullword ascii
        $s7 = "--> %d start server" ascii
        $s8 = "Error on connect %s:%d [proto_init_cmd_rcsocket]" fullword ascii
        $url = "http://rootkiter.com/EarthWrom/" nocase fullword ascii
    condition:
        (uint16(0) == 0xfacf or uint16(0) == 0x5a4d) and (5 of ($s*) or $url)
}

// Source: ditekshen/detection yara/indicator_tools.yar @ e76c93dcdedf - licence: BSD-2-Clause
// Note: cross-platform rule (PE, ELF and Mach-O)
rule INDICATOR_TOOL_Ligolo {
    meta:
        author = "ditekSHen"
        description = "Detects Ligolo tool for establishing SOCKS5 or TCP tunnels from a reverse connection"
    strings:
        $p1 = "/ligolo/main.go" ascii
        $p2 = "/armon/go-socks5" ascii
        $s1 = "main.StartLigolo" fullword ascii
        $s2 = "main.handleRelay" fullword ascii
        $s3 = "main.startSocksProxy" fullword ascii
        $s4 = "_main.tlsFingerprint" fullword ascii
        $s5 = "main.verifyTlsCertificate" fullword ascii
    condition:
        (uint16(0) == 0x5a4d or uint16(0) == 0x457f or uint16(0) == 0xfacf) and ((all of ($p*) and 1 of ($s*)) or all of ($s*) or (1 of ($p*) and 4 of ($s*)))
}

// Source: ditekshen/detection yara/indicator_tools.yar @ e76c93dcdedf - licence: BSD-2-Clause
// Note: cross-platform rule (PE, ELF and Mach-O)
rule INDICATOR_TOOL_PET_Mulit_VenomAgent {
    meta:
        author = "ditekSHen"
        description = "Detects Venom Proxy Agent"
    strings:
        $s1 = "github.com/Dliv3/Venom/" ascii
        $s2 = "3HpKQVB3nT3qaNQPT-ZU/SKJ55ofz5TEmg5O3ROWA/CUs_-gfa04tGVO633Z4G/OSeEpRRb0Sq_5R6ArIi-" ascii
        $s3 = "venom_agent -" ascii
        $s4 = "bufferssh-userauthtransmitfileunknown portwirep: p->m= != sweepgen" ascii
        $s5 = "golang.org/x/crypto/ssh.(*handshakeTransport).readPacket"
    condition:
        (uint16(0) == 0x5a4d or uint16(0) == 0x457f or uint16(0) == 0xfacf) and 3 of them
}

// Source: ditekshen/detection yara/indicator_tools.yar @ e76c93dcdedf - licence: BSD-2-Clause
// Note: cross-platform rule (PE, ELF and Mach-O); ngrok is a legitimate developer tool often abused, report it as riskware
rule INDICATOR_TOOL_Ngrok {
    meta:
        author = "ditekSHen"
        description = "Detects Ngrok"
    strings:
        $s1 = "dashboard.ngrok.com" ascii
        $s2 = "go.ngrok.com/cmd/ngrok/main.go" ascii
        $s3 = "ngrok agent" ascii
        $s4 = "*ngrok.clientInfo" ascii
        $s5 = "'%s'  socket: '%s'  port: %d/edges/https/{{ .EdgeID }}/routes/{{ .ID }}/webhook_" ascii
        $s6 = "/{{ .ID }}/tunnel_sessions/{{ .ID }}/restart" ascii
    condition:
        (uint16(0) == 0x5a4d or uint16(0) == 0x457f or uint16(0) == 0xfacf) and (3 of them)
}

// ===== volexity/threat-intel (commit a7eaa9d97a5d0c193f4a3ac99a6239e6ccc211de) - licence BSD-2-Clause (https://github.com/volexity/threat-intel/blob/main/LICENSE.txt)
// The rule text below is copied unchanged from the source; only these comments were added.
//
// Copyright 2022 by Volexity, Inc.
//
// The 2-Clause BSD License
//
// Redistribution and use in source and binary forms, with or without modification, are permitted provided that the following conditions are met:
// 1. Redistributions of source code must retain the above copyright notice, this list of conditions and the following disclaimer.
// 2. Redistributions in binary form must reproduce the above copyright notice, this list of conditions and the following disclaimer in the documentation and/or other materials provided with the distribution.
// THIS SOFTWARE IS PROVIDED BY THE COPYRIGHT HOLDERS AND CONTRIBUTORS "AS IS" AND ANY EXPRESS OR IMPLIED WARRANTIES, INCLUDING, BUT NOT LIMITED TO, THE IMPLIED WARRANTIES OF MERCHANTABILITY AND FITNESS FOR A PARTICULAR PURPOSE ARE DISCLAIMED. IN NO EVENT SHALL THE COPYRIGHT HOLDER OR CONTRIBUTORS BE LIABLE FOR ANY DIRECT, INDIRECT, INCIDENTAL, SPECIAL, EXEMPLARY, OR CONSEQUENTIAL DAMAGES (INCLUDING, BUT NOT LIMITED TO, PROCUREMENT OF SUBSTITUTE GOODS OR SERVICES; LOSS OF USE, DATA, OR PROFITS; OR BUSINESS INTERRUPTION) HOWEVER CAUSED AND ON ANY THEORY OF LIABILITY, WHETHER IN CONTRACT, STRICT LIABILITY, OR TORT (INCLUDING NEGLIGENCE OR OTHERWISE) ARISING IN ANY WAY OUT OF THE USE OF THIS SOFTWARE, EVEN IF ADVISED OF THE POSSIBILITY OF SUCH DAMAGE.

// Source: volexity/threat-intel 2023/2023-03-30 3CX/indicators/rules.yar @ a7eaa9d97a5d - licence: BSD-2-Clause
rule apt_mac_iconic: UTA0040
{
    meta:
        author = "threatintel@volexity.com"
        date = "2023-03-30"
        description = "Detects the MACOS version of the ICONIC loader."
        hash1 = "a64fa9f1c76457ecc58402142a8728ce34ccba378c17318b3340083eeb7acc67"
        reference = "https://www.reddit.com/r/crowdstrike/comments/125r3uu/20230329_situational_awareness_crowdstrike/"
        memory_suitable = 1
        license = "See license at https://github.com/volexity/threat-intel/blob/main/LICENSE.txt"

    strings:
        $str1 = "3CX Desktop App" xor(0x01-0xff)
        $str2 = "__tutma=" xor(0x01-0xff)
        $str3 = "Mozilla/5.0" xor(0x01-0xff)

    condition:
        all of them
}

// Source: volexity/threat-intel 2024/2024-11-15 BrazenBamboo/rules.yar @ a7eaa9d97a5d - licence: BSD-2-Clause
rule apt_malware_macos_lightspy_orchestrator_decoded_log_strings : BrazenBamboo
{
    meta:
        author = "threatintel@volexity.com"
        description = "Detects the decoded LIGHTSPY orchestrator used for macOS samples. This is the core component of the malware that loads and executes the malicious plugins. This rule focuses on the unique log strings present in the binary."
        date = "2024-02-20"
        hash1 = "0f66a4daba647486d2c9d838592cba298df2dbf38f2008b6571af8a562bc306c"
        os = "darwin"
        os_arch = "all"
        scan_context = "file"
        severity = "critical"
        last_modified = "2024-07-03T13:28:27Z"
        license = "See license at https://github.com/volexity/threat-intel/blob/main/LICENSE.txt"
        rule_id = 10254
        version = 2

    strings:
        $s1 = "+[Db updateTable:]"
        $s2 = "[%s][%s][%d]Enter createConfigTable"
        $s3 = "+[DbConfig"
        $s4 = "[%s][%s][%d]Init Db ERROR"
        $s5 = "Enter Start!!!!!" fullword
        $s6 = "select * from t_config where key=\"%@\""
        $s7 = "+[DeviceID"
        $s8 = "***********Enter LoadPluginList*************" fullword
        $s9 = "***********Leave LoadPluginList*************" fullword
        $s10 = "+[PluginAdapter"
        $s11 = "Load Plugin List error!" fullword
        $s12 = "[%s][%s][%d]down load file err:%@"
        $s13 = "+[DbCommandPlan"
        $s14 = "select * from t_command_plan"
        $s15 = "[%s][%s][%d]****seek=%zu****" fullword
        $s16 = "+[LightLog" fullword
        $s17 = "[%s][%s][%d]*******start sendCommnadOver*****************"

    condition:
        uint32(0) == 0xfeedfacf
        and 4 of ($s*)
}

// Source: volexity/threat-intel 2024/2024-11-15 BrazenBamboo/rules.yar @ a7eaa9d97a5d - licence: BSD-2-Clause
rule apt_malware_macos_lightspy_orchestrator_decoded : BrazenBamboo
{
    meta:
        author = "threatintel@volexity.com"
        description = "Detects the decoded LIGHTSPY orchestrator used for macOS samples. This is the core component of the malware that loads and executes the malicious plugins."
        date = "2024-02-20"
        hash1 = "0f66a4daba647486d2c9d838592cba298df2dbf38f2008b6571af8a562bc306c"
        os = "darwin"
        os_arch = "all"
        scan_context = "file"
        severity = "critical"
        last_modified = "2024-07-03T13:28:30Z"
        license = "See license at https://github.com/volexity/threat-intel/blob/main/LICENSE.txt"
        rule_id = 10253
        version = 2

    strings:
        $s1 = "start:ipaddr:port:param:" fullword
        $s2 = "sendLogWithCmd:" fullword
        $s3 = "Destroyexe" fullword
        $s4 = "DealExeCommand" fullword
        $s5 = "uploadPluginVersion" fullword
        $s6 = "DealCommandPlan" fullword
        $s7 = "getMobileInfoJsonData" fullword
        $s8 = "updateDormantConfig" fullword
        $s9 = "lightPermission" fullword
        $s10 = "wss://%@:%@/android_ws/%@/%@/S10|%@"
        $s11 = "lightCmd:" fullword
        $s12 = "DownPluginTask" fullword
        $s13 = "LoadALLPlugin" fullword
        $s14 = "getUpdateSuccessPlugin" fullword
        $s15 = "{\"cmd\":%d,\"data\":%@}"
        $s16 = "wss://%@:%@/android_ws/%@/%@/S10|%@"

        $typo = "forceUpdatePligin"

        $dev1 = "/Users/air/work/"
        $dev2 = "F_Warehouse/mac/frame/framework/framework/"
        $dev3 = "com.myapp.udid.light" fullword

    condition:
        uint32(0) == 0xfeedfacf
        and (
            1 of ($typo*)
            or 1 of ($dev*)
            or 4 of ($s*)
        )
}

// Source: volexity/threat-intel 2024/2024-11-15 BrazenBamboo/rules.yar @ a7eaa9d97a5d - licence: BSD-2-Clause
rule apt_malware_macos_lightspy_lightloader_decoded : BrazenBamboo
{
    meta:
        author = "threatintel@volexity.com"
        description = "Detects the decoded LIGHTSPYLOADER used for macOS samples. Based on the strings this seems to contain substantial copy and paste from a previous malware loader related to IRC."
        date = "2024-02-20"
        hash1 = "24cf61f172c94943079970af57f25ae50fee5f54797be045ef6eeeaefeaf4582"
        os = "darwin"
        os_arch = "all"
        scan_context = "file"
        severity = "critical"
        last_modified = "2024-07-03T13:28:24Z"
        license = "See license at https://github.com/volexity/threat-intel/blob/main/LICENSE.txt"
        rule_id = 10252
        version = 3

    strings:
        $s1 = "macircloader"
        $s2 = "IrcFrameworkInfo"
        $s3 = "-[FrameworkLoader" //followed by the 5 below strings, tokenising for better matching
        $s4 = "downloadFramework:]"
        $s5 = "onDownloadVersionFileFinished:path:]"
        $s6 = "unloadFrameworkInternal]"
        $s7 = "loadFrameworkInternalFromPath:]"
        $s8 = "moveFrameworkFile:]"
        $s9 = "\"fileName\"@\"NSString\""
        $s10 = "dlclose framework error: %s"

        $dev1 = "/Users/air/work/znf_ios/mac/frame/macircloader/macircloader/Downloader.mm"

    condition:
        uint32(0) == 0xfeedfacf
        and $dev1
        or 4 of ($s*)
}

// Source: volexity/threat-intel 2024/2024-11-15 BrazenBamboo/rules.yar @ a7eaa9d97a5d - licence: BSD-2-Clause
rule apt_malware_macos_lightspy_plist : BrazenBamboo
{
    meta:
        author = "threatintel@volexity.com"
        description = "Detects the plist file created by the macOS variant of LIGHTSPY as part of its execution."
        date = "2024-02-20"
        hash1 = "23d0b9ae73145106cffe56719526801e024092cd6d25b9628ae3d9995b0b5395"
        os = "darwin"
        os_arch = "all"
        scan_context = "file"
        severity = "high"
        last_modified = "2024-07-03T13:28:33Z"
        license = "See license at https://github.com/volexity/threat-intel/blob/main/LICENSE.txt"
        rule_id = 10251
        version = 2

    strings:
        $s1 = "com.apple.update_tmp_agent"
        $s2 = "/Applications/AppleUpdates/update"
        $s3 = "<key>RunAtLoad</key>"

    condition:
        filesize < 1KB
        and all of ($s*)
}

// Source: volexity/threat-intel 2024/2024-02-13 CharmingCypress/rules.yar @ a7eaa9d97a5d - licence: BSD-2-Clause
// Note: shell-script launcher seen on macOS (and Linux)
rule apt_malware_noknok_base64_encoded_bash : CharmingCypress
{
    meta:
        author = "threatintel@volexity.com"
        date = "2023-10-25"
        description = "Detects base64 script execution technique used by CharmingCypress to decode and execute NOKNOK."
        hash1 = "42477f0236e648f6e981db279406ca5f2a37a26cdf2baf472c41cb7f85f046e8"
        hash2 = "a437876ae60ddeb8a59f88b7a5af82ca95cb16446a3f6aea8b811402da31cd8a"
        hash3 = "ec14d1d4a30a9e11bb7360f46d3154fc4117b5b161a2a87afa8d0a730d017b69"
        hash4 = "dab8a955a8bc3c3fb2643fcde9b184073b104840db8842cf10f755c9e46e0633"
        os = "darwin,linux"
        os_arch = "all"
        report = "TIB-20231027"
        scan_context = "file"
        severity = "critical"
        last_modified = "2024-09-30T16:40:53Z"
        license = "See license at https://github.com/volexity/threat-intel/blob/main/LICENSE.txt"
        rule_id = 9792
        version = 4

    strings:
        $start = "bash -c bash -c \"$(base64 -d <<< \"" nocase
        $end = /"\)"; bash "\$@"$/

    condition:
        filesize < 100KB and
        for any i in (0..math.min(#start, 32)):
            (
                $end in (@start[i]..@start[i]+10240)
            )
}

// Source: volexity/threat-intel 2024/2024-02-13 CharmingCypress/rules.yar @ a7eaa9d97a5d - licence: BSD-2-Clause
rule apt_malware_macos_noknok_stage_1: CharmingCypress
{
    meta:
        author = "threatintel@volexity.com"
        date = "2023-10-25"
        description = "Detects first script used to fetch NOKNOK payload from a server and execute it."
        hash1 = "1690cff04de44a26440d4fd15d0a0c11f64d3db670607ef658938690436b6636"
        os = "darwin,linux"
        os_arch = "all"
        reference = "https://www.proofpoint.com/us/blog/threat-insight/welcome-new-york-exploring-ta453s-foray-lnks-and-mac-malware"
        scan_context = "file"
        severity = "critical"
        last_modified = "2023-10-27T14:26:50Z"
        license = "See license at https://github.com/volexity/threat-intel/blob/main/LICENSE.txt"
        rule_id = 9791
        version = 3

    strings:
        $s_1 = "/bin/bash -c while sleep 0;do { url=$(curl http"
        $s_2 = "-d \"Id="
        $s_3 = "-k $url/DMPR);"
        $s_4 = "\"$resp\" == *\"base64 -d\"* || \"$resp\" == *\"Session\"*"

        $url_pattern = "/diablo/dom.txt"

    condition:
        filesize < 100KB and
        (
            2 of ($s_*) or
            $url_pattern
        )
}

// Source: volexity/threat-intel 2024/2024-02-13 CharmingCypress/rules.yar @ a7eaa9d97a5d - licence: BSD-2-Clause
rule apt_malware_macos_vpnclient_cc_oct23: CharmingCypress
{
    meta:
        author = "threatintel@volexity.com"
        date = "2023-10-17"
        description = "Detection for fake macOS VPN client used by CharmingCypress."
        hash1 = "11f0e38d9cf6e78f32fb2d3376badd47189b5c4456937cf382b8a574dc0d262d"
        os = "darwin,linux"
        os_arch = "all"
        parent_hash = "31ca565dcbf77fec474b6dea07101f4dd6e70c1f58398eff65e2decab53a6f33"
        report = "TIB-20231027"
        scan_context = "file,memory"
        severity = "critical"
        last_modified = "2023-10-27T16:17:54Z"
        license = "See license at https://github.com/volexity/threat-intel/blob/main/LICENSE.txt"
        rule_id = 9770
        version = 3

    strings:
        $s1 = "networksetup -setsocksfirewallproxystate wi-fi off" ascii
        $s2 = "networksetup -setsocksfirewallproxy wi-fi ___serverAdd___ ___portNum___; networksetup -setsocksfirewallproxystate wi-fi on" ascii
        $s3 = "New file imported successfully." ascii
        $s4 = "Error in importing the File." ascii

    condition:
        2 of ($s*)
}

// Source: volexity/threat-intel 2024/2024-08-02 StormBamboo/rules.yar @ a7eaa9d97a5d - licence: BSD-2-Clause
rule apt_malware_macos_reloadext_installer : StormBamboo
{
    meta:
        author = "threatintel@volexity.com"
        date = "2024-02-23"
        description = "Detect the RELOADEXT installer."
        hash1 = "07e3b067dc5e5de377ce4a5eff3ccd4e6a2f1d7a47c23fe06b1ededa7aed1ab3"
        os = "darwin"
        os_arch = "all"
        report = "TIB-20240227"
        scan_context = "file,memory"
        severity = "critical"
        last_modified = "2024-08-02T10:29:51Z"
        license = "See license at https://github.com/volexity/threat-intel/blob/main/LICENSE.txt"
        rule_id = 10281
        version = 2

    strings:
        $str1 = "/CustomPlug1n/"
        $str2 = "Chrome NOT installed."
        $str3 = "-f force kill Chrome"
        $str4 = "/*} &&cp -rf ${"

    condition:
        3 of them
}

// Source: volexity/threat-intel 2024/2024-08-02 StormBamboo/rules.yar @ a7eaa9d97a5d - licence: BSD-2-Clause
// Note: MACMA has macOS and Android variants
rule apt_malware_any_macma_a: StormBamboo
{
    meta:
        author = "threatintel@volexity.com"
        date = "2021-11-12"
        description = "Detects variants of the MACMA backdoor, variants of MACMA have been discovered for macOS and android."
        hash1 = "cf5edcff4053e29cb236d3ed1fe06ca93ae6f64f26e25117d68ee130b9bc60c8"
        hash2 = "9b71fad3280cf36501fe110e022845b29c1fb1343d5250769eada7c36bc45f70"
        hash3 = "623f99cbe20af8b79cbfea7f485d47d3462d927153d24cac4745d7043c15619a"
        hash4 = "d599d7814adbab0f1442f5a10074e00f3a776ce183ea924abcd6154f0d068bb4"
        os = "all"
        os_arch = "all"
        reference = "https://blog.google/threat-analysis-group/analyzing-watering-hole-campaign-using-macos-exploits/"
        report1 = "TIB-20231221"
        report2 = "TIB-20240227"
        scan_context = "file,memory"
        severity = "critical"
        last_modified = "2024-08-02T10:33:39Z"
        license = "See license at https://github.com/volexity/threat-intel/blob/main/LICENSE.txt"
        rule_id = 6114
        version = 9

    strings:
        $magic1 = "curl -o %s http://cgi1.apnic.net/cgi-bin/my-ip.php" fullword ascii
        $magic2 = "[FST%d]: WhyUserCancel UNKNOW: %d" fullword ascii
        $magic3 = "[FST%d]: wait C2 prepare ready TIMEOUT, fd: %d" fullword ascii
        $magic4 = "[FST%d]: wait C2 ack file content TIMEOUT, fd: %d" fullword ascii
        $magic5 = "[FST%d]: TIMER_CHECK_CANCEL WhyUserCancel UNKNOW: %d" fullword ascii
        $magic6 = "[FST%d]: encrypt file info key=%s, crc v1=0x%p, v2=0x%p" fullword ascii

        $s1 = "auto bbbbbaaend:%d path %s" fullword ascii
        $s2 = "0keyboardRecirderStopv"fullword ascii
        $s3 = "curl begin..." fullword ascii
        $s4 = "curl over!" fullword ascii
        $s5 = "kAgent fail" fullword ascii
        $s6 = "put !!!!" fullword ascii
        $s7 = "vret!!!!!! %d" fullword ascii
        $s8 = "save Setting Success" fullword ascii
        $s9 = "Start Filesyste Search."  fullword ascii
        $s10 = "./SearchFileTool"  fullword ascii
        $s11 = "put unknow exception in MonitorQueue" fullword ascii
        $s12 = "./netcfg2.ini" fullword ascii
        $s13 = ".killchecker_" fullword ascii
        $s14 = "./param.ini" fullword ascii

    condition:
        any of ($magic*) or
        7 of ($s*)
}

// Source: volexity/threat-intel 2024/2024-08-02 StormBamboo/rules.yar @ a7eaa9d97a5d - licence: BSD-2-Clause
rule apt_malware_macOS_gimmick: StormBamboo
{
    meta:
        author = "threatintel@volexity.com"
        description = "Detects the macOS port of the GIMMICK malware."
        date = "2021-10-18"
        hash1 = "2a9296ac999e78f6c0bee8aca8bfa4d4638aa30d9c8ccc65124b1cbfc9caab5f"
        os = "darwin"
        os_arch = "all"
        report = "TIB-20240227"
        reference = "https://www.volexity.com/blog/2022/03/22/storm-cloud-on-the-horizon-gimmick-malware-strikes-at-macos/"
        scan_context = "file,memory"
        severity = "critical"
        last_modified = "2024-08-02T10:28:38Z"
        license = "See license at https://github.com/volexity/threat-intel/blob/main/LICENSE.txt"
        rule_id = 6022
        version = 8

    strings:
        // Also seen in DAZZLESPY // MACMA
        $s1 = "http://cgi1.apnic.net/cgi-bin/my-ip.php --connect-timeout 10 -m 20" wide ascii

        $json1 = "base_json" ascii wide
        $json2 = "down_json" ascii wide
        $json3 = "upload_json" ascii wide
        $json4 = "termin_json" ascii wide
        $json5 = "request_json" ascii wide
        $json6 = "online_json" ascii wide
        $json7 = "work_json" ascii wide

        $msg1 = "bash_pid: %d, FDS_CHILD: %d, FDS_PARENT: %d" ascii wide
        $msg2 = "pid %d is dead" ascii wide
        $msg3 = "exit with code %d" ascii wide
        $msg4 = "recv signal %d" ascii wide

        $cmd1 = "ReadCmdQueue" ascii wide
        $cmd2 = "read_cmd_server_timer" ascii wide
        $cmd3 = "enableProxys" ascii wide
        $cmd4 = "result_block" ascii wide
        $cmd5 = "createDirLock" ascii wide
        $cmd6 = "proxyLock" ascii wide
        $cmd7 = "createDirTmpItem" ascii wide
        $cmd8 = "dowfileLock" ascii wide
        $cmd9 = "downFileTmpItem" ascii wide
        $cmd10 = "filePathTmpItem" ascii wide
        $cmd11 = "uploadItems" ascii wide
        $cmd12 = "downItems" ascii wide
        $cmd13 = "failUploadItems" ascii wide
        $cmd14 = "failDownItems" ascii wide
        $cmd15 = "downloadCmds" ascii wide
        $cmd16 = "uploadFiles" ascii wide
        $cmd17 = "bash callback...." ascii wide

    condition:
        $s1 or
        5 of ($json*) or
        3 of ($msg*) or
        9 of ($cmd*)
}

// ===== eset/malware-ioc (commit f9c1102417f469167bcb40f24e14badeeaf9dc70) - licence BSD-2-Clause (https://github.com/eset/malware-ioc/blob/master/LICENSE)
// The rule text below is copied unchanged from the source; only these comments were added.
// Notice from keydnap/keydnap.yar:
// Keydnap packer yara rule
// https://github.com/eset/malware-ioc/
//
// These yara rules are provided to the community under the two-clause BSD
// license as follows:
//
// Copyright (c) 2016, ESET
// All rights reserved.
//
// Redistribution and use in source and binary forms, with or without
// modification, are permitted provided that the following conditions are met:
//
// 1. Redistributions of source code must retain the above copyright notice, this
// list of conditions and the following disclaimer.
//
// 2. Redistributions in binary form must reproduce the above copyright notice,
// this list of conditions and the following disclaimer in the documentation
// and/or other materials provided with the distribution.
//
// THIS SOFTWARE IS PROVIDED BY THE COPYRIGHT HOLDERS AND CONTRIBUTORS "AS IS"
// AND ANY EXPRESS OR IMPLIED WARRANTIES, INCLUDING, BUT NOT LIMITED TO, THE
// IMPLIED WARRANTIES OF MERCHANTABILITY AND FITNESS FOR A PARTICULAR PURPOSE ARE
// DISCLAIMED. IN NO EVENT SHALL THE COPYRIGHT HOLDER OR CONTRIBUTORS BE LIABLE
// FOR ANY DIRECT, INDIRECT, INCIDENTAL, SPECIAL, EXEMPLARY, OR CONSEQUENTIAL
// DAMAGES (INCLUDING, BUT NOT LIMITED TO, PROCUREMENT OF SUBSTITUTE GOODS OR
// SERVICES; LOSS OF USE, DATA, OR PROFITS; OR BUSINESS INTERRUPTION) HOWEVER
// CAUSED AND ON ANY THEORY OF LIABILITY, WHETHER IN CONTRACT, STRICT LIABILITY,
// OR TORT (INCLUDING NEGLIGENCE OR OTHERWISE) ARISING IN ANY WAY OUT OF THE USE
// OF THIS SOFTWARE, EVEN IF ADVISED OF THE POSSIBILITY OF SUCH DAMAGE.
//

// Source: eset/malware-ioc keydnap/keydnap.yar @ f9c1102417f4 - licence: BSD-2-Clause
rule keydnap_downloader
{
    meta:
        description = "OSX/Keydnap Downloader"
        author = "Marc-Etienne M.Léveillé"
        date = "2016-07-06"
        reference = "http://www.welivesecurity.com/2016/07/06/new-osxkeydnap-malware-is-hungry-for-credentials"
        version = "1"

    strings:
        $ = "icloudsyncd"
        $ = "killall Terminal"
        $ = "open %s"
    
    condition:
        2 of them
}

// Source: eset/malware-ioc keydnap/keydnap.yar @ f9c1102417f4 - licence: BSD-2-Clause
rule keydnap_backdoor_packer
{
    meta:
        description = "OSX/Keydnap packed backdoor"
        author = "Marc-Etienne M.Léveillé"
        date = "2016-07-06"
        reference = "http://www.welivesecurity.com/2016/07/06/new-osxkeydnap-malware-is-hungry-for-credentials"
        version = "1"

    strings:
        $upx_string = "This file is packed with the UPX"
        $packer_magic = "ASS7"
        $upx_magic = "UPX!"
        
    condition:
        $upx_string and $packer_magic and not $upx_magic
}

// Source: eset/malware-ioc keydnap/keydnap.yar @ f9c1102417f4 - licence: BSD-2-Clause
rule keydnap_backdoor
{
    meta:
        description = "Unpacked OSX/Keydnap backdoor"
        author = "Marc-Etienne M.Léveillé"
        date = "2016-07-06"
        reference = "http://www.welivesecurity.com/2016/07/06/new-osxkeydnap-malware-is-hungry-for-credentials"
        version = "1"

    strings:
        $ = "api/osx/get_task"
        $ = "api/osx/cmd_executed"
        $ = "Loader-"
        $ = "u2RLhh+!LGd9p8!ZtuKcN"
        $ = "com.apple.iCloud.sync.daemon"
    condition:
        2 of them
}

// ===== mandiant/red_team_tool_countermeasures (commit 3561b71724dbfa3e2bb78106aaa2d7f8b892c43b) - licence BSD-2-Clause (https://github.com/mandiant/red_team_tool_countermeasures/blob/master/LICENSE.txt)
// The rule text below is copied unchanged from the source; only these comments were added.
// Notice from the rule file:
// Copyright 2020 by FireEye, Inc.
// You may not use this file except in compliance with the license. The license should have been received with this file. You may obtain a copy of the license at:
// https://github.com/fireeye/red_team_tool_countermeasures/blob/master/LICENSE.txt
//
// LICENSE.txt:
// BSD 2-Clause License
//
// Copyright (c) 2023, MANDIANT
//
// Redistribution and use in source and binary forms, with or without
// modification, are permitted provided that the following conditions are met:
//
// 1. Redistributions of source code must retain the above copyright notice, this
//    list of conditions and the following disclaimer.
//
// 2. Redistributions in binary form must reproduce the above copyright notice,
//    this list of conditions and the following disclaimer in the documentation
//    and/or other materials provided with the distribution.
//
// THIS SOFTWARE IS PROVIDED BY THE COPYRIGHT HOLDERS AND CONTRIBUTORS "AS IS"
// AND ANY EXPRESS OR IMPLIED WARRANTIES, INCLUDING, BUT NOT LIMITED TO, THE
// IMPLIED WARRANTIES OF MERCHANTABILITY AND FITNESS FOR A PARTICULAR PURPOSE ARE
// DISCLAIMED. IN NO EVENT SHALL THE COPYRIGHT HOLDER OR CONTRIBUTORS BE LIABLE
// FOR ANY DIRECT, INDIRECT, INCIDENTAL, SPECIAL, EXEMPLARY, OR CONSEQUENTIAL
// DAMAGES (INCLUDING, BUT NOT LIMITED TO, PROCUREMENT OF SUBSTITUTE GOODS OR
// SERVICES; LOSS OF USE, DATA, OR PROFITS; OR BUSINESS INTERRUPTION) HOWEVER
// CAUSED AND ON ANY THEORY OF LIABILITY, WHETHER IN CONTRACT, STRICT LIABILITY,
// OR TORT (INCLUDING NEGLIGENCE OR OTHERWISE) ARISING IN ANY WAY OUT OF THE USE
// OF THIS SOFTWARE, EVEN IF ADVISED OF THE POSSIBILITY OF SUCH DAMAGE.

// Source: mandiant/red_team_tool_countermeasures rules/REDFLARE (Gorat)/production/yara/APT_Backdoor_MacOS_GORAT_1.yar @ 3561b71724db - licence: BSD-2-Clause
// Note: file header: "Copyright 2020 by FireEye, Inc."
rule APT_Backdoor_MacOS_GORAT_1
{
    meta:
        description = "This rule is looking for specific strings associated with network activity found within the MacOS generated variant of GORAT"
        md5 = "68acf11f5e456744262ff31beae58526"
        rev = 3
        author = "FireEye"
    strings:
        $s1 = "SID1=%s" ascii wide
        $s2 = "http/http.dylib" ascii wide
        $s3 = "Mozilla/" ascii wide
        $s4 = "User-Agent" ascii wide
        $s5 = "Cookie" ascii wide
    condition:
        ((uint32(0) == 0xBEBAFECA) or (uint32(0) == 0xFEEDFACE) or (uint32(0) == 0xFEEDFACF) or (uint32(0) == 0xCEFAEDFE)) and all of them
}

// ===== 100DaysofYARA/2024 (commit 10b162702cdbecb0752ee4cba6c5a3085d2cdcf9) - licence MIT (https://github.com/100DaysofYARA/2024/blob/main/LICENSE)
// The rule text below is copied unchanged from the source; only these comments were added.
//
// MIT License
//
// Copyright (c) 2023 100DaysofYARA
//
// Permission is hereby granted, free of charge, to any person obtaining a copy
// of this software and associated documentation files (the "Software"), to deal
// in the Software without restriction, including without limitation the rights
// to use, copy, modify, merge, publish, distribute, sublicense, and/or sell
// copies of the Software, and to permit persons to whom the Software is
// furnished to do so, subject to the following conditions:
//
// The above copyright notice and this permission notice shall be included in all
// copies or substantial portions of the Software.
//
// THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR
// IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY,
// FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL THE
// AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER
// LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM,
// OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN THE
// SOFTWARE.

// Source: 100DaysofYARA/2024 Mikesxrs/APT_RU_TOOLMARK_MACOS_MALWARE.yar @ 10b162702cdb - licence: MIT
rule APT_RU_TOOLMARK_MACOS_MALWARE {
	meta:
		version = "1"
		date = "1/15/24"
		modified = "1/15/24"
		status = "RELEASED"
		sharing = "TLP:CLEAR"
		source = "n/a"
		author = "@x0rc1sm"
		description = "unique paths in malicious files"
		category = "malware"
		malware_type = "BACKDOOR"
		malware_family = "multiple"
		mitre_att = ""
		actor_type = "APT"
		actor = "APT28"
		report = "https://www.bitdefender.com/blog/labs/new-xagent-mac-malware-linked-with-the-apt28/, https://www.bitdefender.com/blog/labs/new-xagent-mac-malware-linked-with-the-apt28/"
		hash = "2a06f142d87bd9b66621a30088683d6fcec019ba5cc9e5793e54f8d920ab0134"
		hash = "c1b8fc00d815e777e39f34a520342d1942ebd29695c9453951a988c61875bcd7"
		hash = "cffa1d9fc336a1ad89af90443b15c98b71e679aeb03b3a68a5e9c3e7ecabc3d4"
		hash = "96a19a90caa41406b632a2046f3a39b5579fbf730aca2357f84bf23f2cbc1fd3"
		hash = "2a854997a44f4ba7e307d408ea2d9c1d84dde035c5dab830689aa45c5b5746ea"
	strings:
		$string1 = "/Users/kazak/Library/Developer/Xcode/"
		$string2 = "/Users/kazak/Desktop/Project/osx10.6/"
		$string3 = "/Users/kazak/Desktop/Project/XAgentOSX/"
		$string4 = "/Users/kazak/Desktop/Project/komplex/"
  condition:
    any of them
}

// Source: 100DaysofYARA/2024 glesnewich/APT_NK_TA444_SpectralBlur.yar @ 10b162702cdb - licence: MIT
rule APT_NK_TA444_SpectralBlur
{
	meta:
		author = "Greg Lesnewich"
		description = "track the SpectralBlur backdoor"
		date = "2023-08-21"
		version = "1.0"
		hash = "6f3e849ee0fe7a6453bd0408f0537fa894b17fc55bc9d1729ae035596f5c9220"
		DaysofYARA = "3/100"

	strings:
		$xcrypt1 = {
			99                 // cdq
			f7 [4-8]           // idiv    dword [rbp-0x11c {var_124}]
			8b [4-8]           // mov     eax, dword [rbp-0x14c {var_154_1}]
			48 63 d2           // movsxd  rdx, edx
			0f b6 0c 11        // movzx   ecx, byte [rcx+rdx]
			01 c8              // add     eax, ecx
			b9 00 01 00 00     // mov     ecx, 0x100
			99                 // cdq
			f7 f9              // idiv    ecx
		}

		$xcrypt2 = {
			8b 85 c4 fe ff ff        // mov     eax, dword [rbp-0x13c {var_144_2}]
			83 c0 01                 // add     eax, 0x1
			b9 00 01 00 00           // mov     ecx, 0x100
			99                       // cdq
			f7 f9                    // idiv    ecx
			[20-40]
			01 c8                    // add     eax, ecx
			b9 00 01 00 00           // mov     ecx, 0x100
			99                       // cdq
			f7 f9                    // idiv    ecx
		}

		$symbol1 = "xcrypt" ascii wide
		$symbol2 = "_proc_die" ascii wide
		$symbol3 = "_proc_dir" ascii wide
		$symbol4 = "_proc_download" ascii wide
		$symbol5 = "_proc_download_content" ascii wide
		$symbol6 = "_proc_getcfg" ascii wide
		$symbol7 = "_proc_hibernate" ascii wide
		$symbol8 = "_proc_none" ascii wide
		$symbol9 = "_proc_restart" ascii wide
		$symbol10 = "_proc_rmfile" ascii wide
		$symbol11 = "_proc_setcfg" ascii wide
		$symbol12 = "_proc_shell" ascii wide
		$symbol13 = "_proc_sleep" ascii wide
		$symbol14 = "_proc_stop" ascii wide
		$symbol15 = "_proc_testconn" ascii wide
		$symbol16 = "_proc_upload" ascii wide
		$symbol17 = "_proc_upload_content" ascii wide
		$symbol18 = "_sigchild" ascii wide

		$string1 = "/dev/null" ascii wide
		$string2 = "SHELL" ascii wide
		$string3 = "/bin/sh" ascii wide
		$string4 = {2573200a2573200a2573200a2573200a2573200a2573200a2573200a257320} // %s with repeating new lines string
	condition:
		(
		uint32(0) == 0xfeedface or // Mach-O MH_MAGIC
		uint32(0) == 0xcefaedfe or // Mach-O MH_CIGAM
		uint32(0) == 0xfeedfacf or // Mach-O MH_MAGIC_64
		uint32(0) == 0xcffaedfe or // Mach-O MH_CIGAM_64
		uint32(0) == 0xcafebabe or // Mach-O FAT_MAGIC
		uint32(0) == 0xbebafeca    // Mach-O FAT_CIGAM
		) and
		(any of ($xcrypt*) or 4 of ($symbol*) or (all of ($string*)))
}

// Source: 100DaysofYARA/2024 petermstewart/MAL_Ransomware_Lockbit.yar @ 10b162702cdb - licence: MIT
rule MAL_Lockbit_2_macOS_strings {
	meta:
		description = "Matches strings found in Lockbit ransomware macOS sample."
		last_modified = "2024-01-18"
		author = "@petermstewart"
		DaysofYara = "18/100"
		sha256 = "3e4bbd21756ae30c24ff7d6942656be024139f8180b7bddd4e5c62a9dfbd8c79"

	strings:
		$a1 = "lockbit"
		$a2 = "restore-my-files.txt"
		$a3 = "_I_need_to_bypass_this_"
		$a4 = "kLibsodiumDRG"
		$b = "_Restore_My_Files_"

	condition:
		filesize < 500KB and
		(uint32(0) == 0xfeedface or		//MH_MAGIC
		uint32(0) == 0xcefaedfe or		//MH_CIGAM
		uint32(0) == 0xfeedfacf or		//MH_MAGIC_64
		uint32(0) == 0xcffaedfe or		//MH_CIGAM_64
		uint32(0) == 0xcafebabe or		//FAT_MAGIC
		uint32(0) == 0xbebafeca) and	//FAT_CIGAM
		#b > 4 and
		all of ($a*)
}

// Source: 100DaysofYARA/2024 petermstewart/MAL_Ransomware_Turtle.yar @ 10b162702cdb - licence: MIT
// Note: cross-platform rule (PE, ELF and Mach-O)
rule MAL_TurtleRansom_strings {
    meta:
        description = "Matches strings found in Windows, ELF, and MachO Turtle ransomware samples."
        last_modified = "2024-01-26"
        author = "@petermstewart"
        DaysofYara = "26/100"
        sha256 = "b384155b74845beeea0f781c9c216c69eceb018520d819dd09823cff6ef0e7de"
        sha256 = "f5b9b80f491e5779f646d2510a2c9c43f3072c45302d271798c4875544ace4f2"
        sha256 = "df5f7570bf0b1f99f33c31913ab9f25b9670286e8e2462278aea2157f8173a68"
        sha256 = "b5ab9c61c81dfcd2242b615c9af2cb018403c9a784b7610b39ed56222d669297"
        sha256 = "a4789e0b79a8bac486fbc3b0f00b6dcbaac6854e621d40fc3005d23f83d2e5ec"
        sha256 = "5f9cd91d8d1dcfe2f6cf4c6995ad746694ce57023dfb82b1cd6af5697113d1b0"
        sha256 = "a48af4a62358831fe5376aa52db1a3555b0c93c1665b242c0c1f49462f614c56"
        sha256 = "62f84afdab28727ab47b5c1e4af92b33dc2b11e55dca7b097fe94da5bcc9ec4e"
        sha256 = "f14ef1c911deb8714d1bb501064505c13237049ac51f0a657da4b0bf11f5f59e"
        sha256 = "65eea957148d75c29213dff0c5465c6dc1db266437865538cfe8744c2436f5e1"
        sha256 = "00b52a5905e042a9a9f365f7e5404f420ae26f463f24c069d6076e9094f61a8e"
        sha256 = "52337055cca751b8b2b716a1c8f3ba179ddd74b268b67641ade223d3d3cf773d"
        ref = "https://objective-see.org/blog/blog_0x76.html"

    strings:
        $a1 = "D:/VirTest/TurmiRansom/main.go"
        $a2 = "VirTest/TurmiRansom"
        $a3 = "TurmiRansom/main.go"
        $b1 = "TURTLERANSv0"
        $b2 = "wugui123"
        $b3 = "main..inittask"
        $b4 = "main.en0cr0yp0tFile"
        $b5 = "main.main"
        $b6 = "main.main.func1"

    condition:
        (uint16(0) == 0x5a4d or         //PE
        uint32(0) == 0x464c457f or      //ELF
        uint32(0) == 0xfeedface or      //MH_MAGIC
        uint32(0) == 0xcefaedfe or      //MH_CIGAM
        uint32(0) == 0xfeedfacf or      //MH_MAGIC_64
        uint32(0) == 0xcffaedfe or      //MH_CIGAM_64
        uint32(0) == 0xcafebabe or      //FAT_MAGIC
        uint32(0) == 0xbebafeca) and    //FAT_CIGAM
        2 of ($a*) and
        all of ($b*)
}

// Source: 100DaysofYARA/2024 petermstewart/MAL_Ransomware_Lckmac.yar @ 10b162702cdb - licence: MIT
rule MAL_Lckmac_strings {
    meta:
        description = "Matches function name strings found in MachO ransomware sample uploaded to VirusTotal with filename 'lckmac'."
        last_modified = "2024-03-16"
        author = "@petermstewart"
        DaysofYara = "76/100"
        sha256 = "e02b3309c0b6a774a4d940369633e395b4c374dc3e6aaa64410cc33b0dcd67ac"
        ref = "https://x.com/malwrhunterteam/status/1745144586727526500"

    strings:
        $a1 = "main.parsePublicKey"
        $a2 = "main.writeKeyToFile"
        $a3 = "main.getSystemInfo"
        $a4 = "main.EncryptTargetedFiles"
        $a5 = "main.shouldEncryptFile"
        $a6 = "main.encryptFile"
        $a7 = "main.deleteSelf"

    condition:
        (uint32(0) == 0xfeedface or     //MH_MAGIC
        uint32(0) == 0xcefaedfe or      //MH_CIGAM
        uint32(0) == 0xfeedfacf or      //MH_MAGIC_64
        uint32(0) == 0xcffaedfe or      //MH_CIGAM_64
        uint32(0) == 0xcafebabe or      //FAT_MAGIC
        uint32(0) == 0xbebafeca) and    //FAT_CIGAM
        all of them
}

// Source: 100DaysofYARA/2024 petermstewart/MAL_C2_Mythic.yar @ 10b162702cdb - licence: MIT
rule MAL_Mythic_Apfell_strings {
    meta:
        description = "Matches strings found in samples of the macOS Apfell Javascript agent used by the open-source Mythic framework."
        last_modified = "2024-02-07"
        author = "@petermstewart"
        DaysofYara = "38/100"
        sha256 = "8962ad7c608962c637637b9d3aef101a87cfb71873210046d5a49cfa6f47a712"
        ref = "https://github.com/MythicAgents/apfell"

    strings:
        $a1 = "C2.checkin(ip,apfell.pid,apfell.user,ObjC.unwrap(apfell.procInfo.hostName),apfell.osVersion,"
        $a2 = "return this.interval + (this.interval * (this.get_random_int(this.jitter)/100));"
        $a3 = "let info = {'ip':ip,'pid':pid,'user':user,'host':host,'uuid':apfell.uuid, \"os\":os, \"architecture\": arch, \"domain\": domain, \"action\": \"checkin\"};"
        $b1 = "\"user\": apfell.user,"
        $b2 = "\"fullName\": apfell.fullName,"
        $b3 = "\"ips\": apfell.ip,"
        $b4 = "\"hosts\": apfell.host,"
        $b5 = "\"environment\": apfell.environment,"
        $b6 = "\"uptime\": apfell.uptime,"
        $b7 = "\"args\": apfell.args,"
        $b8 = "\"pid\": apfell.pid,"
        $b9 = "\"apfell_id\": apfell.id,"
        $b10 = "\"payload_id\": apfell.uuid"
        $c1 = "-IMPLANT INFORMATION-"
        $c2 = "-Base C2 INFORMATION-"
        $c3 = "-RESTFUL C2 mechanisms -"
        $c4 = "- INSTANTIATE OUR C2 CLASS BELOW HERE IN MAIN CODE-"
        $c5 = "-SHARED COMMAND CODE -"
        $c6 = "-GET IP AND CHECKIN -"
        $c7 = "-MAIN LOOP -"
        $c8 = "//To create your own C2, extend this class and implement the required functions"
        $c9 = "//gets a file from the apfell server in some way"
        $c10 = "//there is a 3rd slash, so we need to splice in the port"
        $c11 = "//generate a time that's this.interval += (this.interval * 1/this.jitter)"
        $c12 = "// now we need to prepend the IV to the encrypted data before we base64 encode and return it"
        $c13 = "// Encrypt our initial message with sessionID and Public key with the initial AES key"
        $c14 = "//depending on the amount of data we're sending, we might need to chunk it"
        $c15 = "//if we do need to decrypt the response though, do that"
        $c16 = "// don't spin out crazy if the connection fails"
        $c17 = "// always round up to account for chunks that are < chunksize;"
        $c18 = "//simply run a shell command via doShellScript and return the response"
        $c19 = "//  so I'll just automatically fix this so it's not weird for the operator"
        $c20 = "//  params should be {\"cmds\": \"cmd1 cmd2 cmd3\", \"file_id\": #}"

    condition:
        (all of ($a*) and 8 of ($b*)) or
        (15 of ($c*))
}

// Source: 100DaysofYARA/2024 petermstewart/MAL_C2_Sliver.yar @ 10b162702cdb - licence: MIT
// Note: cross-platform rule (PE, ELF and Mach-O)
rule MAL_Sliver_implant_strings {
	meta:
		description = "Matches strings found in open-source Sliver beacon samples."
		last_modified = "2024-02-04"
		author = "@petermstewart"
		DaysofYara = "35/100"
		sha256 = "6037eaaa80348d44a51950b45b98077b3aeb16c66a983a8cc360d079daaaf53e"
		sha256 = "98df535576faab0405a2eabcd1aac2c827a750d6d4c3d76a716c24353bedf0b5"
		sha256 = "789e5fcb242ee1fab8ed39e677d1bf26c7ce275ae38de5a63b4d902c58e512ec"

	strings:
		$a1 = "bishopfox/sliver"
		$a2 = "sliver/protobuf"
		$a3 = "protobuf/commonpbb"
		$b1 = "ActiveC2Fprotobuf:\"bytes,11,opt,name="
		$b2 = "ProxyURLFprotobuf:\"bytes,14,opt,name="
		$b3 = "BeaconJitterNprotobuf:\"varint,3,opt,name="
		$b4 = "BeaconIntervalRprotobuf:\"varint,2,opt,name="
		$b5 = "BeaconIDEprotobuf:\"bytes,8,opt,name="
		$b6 = "BeaconID"
		$b7 = "GetBeaconJitter"
		$b8 = "BeaconRegister"

	condition:
		(filesize > 5MB and filesize < 20MB) and
		(uint16(0) == 0x5a4d or			//PE
		uint32(0) == 0x464c457f or		//ELF
		uint32(0) == 0xfeedface or		//MH_MAGIC
		uint32(0) == 0xcefaedfe or		//MH_CIGAM
		uint32(0) == 0xfeedfacf or		//MH_MAGIC_64
		uint32(0) == 0xcffaedfe or		//MH_CIGAM_64
		uint32(0) == 0xcafebabe or		//FAT_MAGIC
		uint32(0) == 0xbebafeca) and	//FAT_CIGAM
		2 of ($a*) or
		6 of ($b*)
}

// ===== synacktiv/synacktiv-rules (commit d234cc4da0783db7dca56ae8dd5252afdc248df8) - licence DRL-1.1 (https://github.com/synacktiv/synacktiv-rules/blob/main/LICENSE.md)
// The rule text below is copied unchanged from the source; only these comments were added.
// Licensed under the Detection Rule License (DRL) 1.1: https://github.com/SigmaHQ/Detection-Rule-License
// Rule set: https://github.com/synacktiv/synacktiv-rules - keep each rule's author field; match reports must name the author.

// Source: synacktiv/synacktiv-rules 2025/offensive_tools/hktl_tunnel_go_iox.yar @ d234cc4da078 - licence: DRL-1.1
// Note: cross-platform rule (PE, ELF and Mach-O)
rule SYNACKTIV_HKTL_Tunnel_GO_Iox_May25 : COMMODITY FILE
{
    meta:
        description = "Detects the iox tunneling tool used for port forwarding and SOCKS5 proxy"
        author = "Synacktiv, Maxence Fossat [@cybiosity]"
        id = "407d4f90-a281-4f0c-8d8e-ebe45217d3d9"
        date = "2025-05-12"
        modified = "2025-05-12"
        reference = "https://www.synacktiv.com/en/publications/open-source-toolset-of-an-ivanti-csa-attacker"
        license = "DRL-1.1"
        hash = "0500c9d0b91e62993447cdcf5f691092aff409eca24080ce149f34e48a0445e0"
        hash = "13c1cfb12017aa138e2f8d788dcd867806cc8fd6ae05c3ab7d886c18bcd4c48a"
        hash = "1a9524a2c39e76e0ea85abba1f0ddddc5d0d0a3a601a1b75e8d224ad93968b5e"
        hash = "1bd710dc054716bf5553abd05d282d9aeb7eb30a76320bd6be4ce2efc04b20bc"
        hash = "328570168780a5dd39e1b49db00430c02d3292ff1e8b14ff6aacce40d90d908f"
        hash = "35d83137ea70e94187a9ad9b7fa2d7b6c6b9128eb9d104380f2ac525784b9a78"
        hash = "4806fd64647e02a34dd49f9057c6bf95325dcc923764ff2ef61cbbab40ca8c48"
        hash = "4c4ec3314afe4284e4cf8bf2fdfb402820932ddcf16913a88a2b7c1d55a12a90"
        hash = "4d49ceb20ad85b117dd30f317977526e73cb5dd622705277b5cbc691972abb4b"
        hash = "63d32b6b29e5d4f8aab4b59681d853e481e858cbf1acfcb190469d8881f47aa6"
        hash = "92cc697b909c398de8533499271c9d3c2425a71feaa0d70bac7428d90423ddff"
        hash = "9480d060de29548bcf961267cec1e8c926b99dc93b65fd696bbedd308ad9f85f"
        hash = "a4139ffd12565edf5291dc5580a70e600f76695b03376e5c0130ade18a6a7bcd"
        hash = "aeddd8240c09777a84bb24b5be98e9f5465dc7638bec41fb67bbc209c3960ae1"
        hash = "b9c40960259b9b14d80c8b1cb3438913f8550fe56dbdfe314b53c7ceae77ccb0"
        hash = "ba661b3f18fa7865503523ce514367e05626c088a34c6c29269e3bde57d00ec3"
        hash = "c061952d49f03acf9e464ab927b0b6b3bc38da8caaf077e70ace77116b6d1b8c"
        hash = "c1ca82411e293ec5d16a8f81ed9466972a8ead23bd4080aaf9505baccce575ba"
        hash = "c6cf82919b809967d9d90ea73772a8aa1c1eb3bc59252d977500f64f1a0d6731"
        hash = "c8b40fbb5cd27f42c143c35b67c700f7ea42a2084418c5e2da82fb0ac094f966"
        hash = "cd5bbcf663f06003637e4aab348bbec3d4a47e53e8fa85826e161d34b86e93f8"
        hash = "d879ff9275cd62f4e7935261e17461d3a3cd1a29d65a5688bd382c47ae680ad6"
        hash = "e92c85b36d0848171ada787862413e0edd8291c8ae6a43e13b075b9ccbd53434"
        hash = "f22f2932c02bbd47ea556e15a51c20301ca7084c4b943672ade70bc49dc3e0c4"
        score = 75
        tags = "COMMODITY, FILE"
        tlp = "TLP:CLEAR"
        pap = "PAP:CLEAR"

    strings:
        $s1 = "Forward UDP traffic between %s (encrypted: %v) and %s (encrypted: %v)"
        $s2 = "Open pipe: %s <== FWD ==> %s"
        $s3 = "Reverse socks5 server handshake ok from %s (encrypted: %v)"
        $s4 = "Recv exit signal from remote, exit now"
        $s5 = "socks consult transfer mode or parse target: %s"

    condition:
        ( uint16be( 0 ) == 0x4d5a or uint32be( 0 ) == 0x7f454c46 or uint32be( 0 ) == 0xcffaedfe or uint32be(0) == 0xcefaedfe ) and filesize < 5MB and all of them
}

// ===== chainguard-dev/malcontent (commit 8cf14e8e27b25dec6fe64e983dca4731d352a75a) - licence Apache-2.0 (https://github.com/chainguard-dev/malcontent/blob/main/LICENSE)
// The rule text below is copied unchanged from the source; only these comments were added.
// Licensed under the Apache License, Version 2.0 (the "License"); you may not use these rules except in
// compliance with the License. You may obtain a copy of the License at http://www.apache.org/licenses/LICENSE-2.0
// Unless required by applicable law or agreed to in writing, software distributed under the License is distributed
// on an "AS IS" BASIS, WITHOUT WARRANTIES OR CONDITIONS OF ANY KIND, either express or implied.

// Source: chainguard-dev/malcontent rules/malware/family/amos.yara @ 8cf14e8e27b2 - licence: Apache-2.0
// Note: private helper used by amos_base32
private rule amos_macho {
  strings:
    $not_jar   = "META-INF/"
    $not_dwarf = "_DWARF"
    $not_kext  = "_.SYMDEF SORTED"

  condition:
    (uint32(0) == 4277009102 or uint32(0) == 3472551422 or uint32(0) == 4277009103 or uint32(0) == 3489328638 or uint32(0) == 3405691582 or uint32(0) == 3199925962 or uint32(0) == 3405691583 or uint32(0) == 3216703178) and none of ($not*)
}

// Source: chainguard-dev/malcontent rules/malware/family/amos.yara @ 8cf14e8e27b2 - licence: Apache-2.0
rule amos_base32: critical macos {
  meta:
    description = "AMOS infostealer"
    ref         = "https://www.intego.com/mac-security-blog/poseidon-macos-malware-employs-new-tricks-targets-swiss-mac-users/"
    filetypes   = "macho"

  strings:
    $base32   = "Invalid Base32 character"
    $header   = "mh_execute_header"
    $f_system = "@_system"
    $charset  = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567"
    $at_exit  = "@___cxa_atexit"

  condition:
    filesize > 40KB and filesize < 2MB and amos_macho and all of them
}

// Source: chainguard-dev/malcontent rules/malware/family/poseidon_stealer.yara @ 8cf14e8e27b2 - licence: Apache-2.0
// Note: private helper used by poseidon_url
private rule poseidon_macho {
  strings:
    $not_jar   = "META-INF/"
    $not_dwarf = "_DWARF"
    $not_kext  = "_.SYMDEF SORTED"

  condition:
    (uint32(0) == 4277009102 or uint32(0) == 3472551422 or uint32(0) == 4277009103 or uint32(0) == 3489328638 or uint32(0) == 3405691582 or uint32(0) == 3199925962 or uint32(0) == 3405691583 or uint32(0) == 3216703178) and none of ($not*)
}

// Source: chainguard-dev/malcontent rules/malware/family/poseidon_stealer.yara @ 8cf14e8e27b2 - licence: Apache-2.0
rule poseidon_url: high macos {
  meta:
    description = "Poseidon Infostealer"
    ref         = "https://www.intego.com/mac-security-blog/poseidon-macos-malware-employs-new-tricks-targets-swiss-mac-users/"
    filetypes   = "macho"

  strings:
    $ref = "https://forked-project.com/check_updates"

  condition:
    filesize > 190KB and filesize < 400KB and poseidon_macho and all of them
}

// Source: chainguard-dev/malcontent rules/malware/family/rustdoor.yara @ 8cf14e8e27b2 - licence: Apache-2.0
rule rustdoor: critical macos {
  meta:
    description = "Rustdoor"
    ref         = "https://medium.com/s2wblog/rustdoor-and-gatedoor-a-new-pair-of-weapons-disguised-as-legitimate-software-by-suspected-34c94e558b40"
    filetypes   = "macho"
    hash        = "20b986b24d86d9a06746bdb0c25e21a24cb477acb36e7427a8c465c08d51c1e4"

  strings:
    $botkill      = { 62 6F 74 6B 69 6C 6C }  // suppress: text_as_hex
    $dialog       = { 7A 69 70 74 61 73 6B }  // suppress: text_as_hex
    $upload       = { 75 70 6C 6F 61 64 5F 66 69 6C 65 73 72 63 }  // suppress: text_as_hex
    $launchagents = { 4C 61 75 6E 63 68 41 67 65 6E 74 73 2E 70 6C 69 73 74 }  // suppress: text_as_hex

  condition:
    filesize > 1MB and filesize < 10MB and all of them
}

// Source: chainguard-dev/malcontent rules/malware/family/rustdoor.yara @ 8cf14e8e27b2 - licence: Apache-2.0
rule rustdoor_v2: critical macos {
  meta:
    description = "Rustdoor v2"
    ref         = "https://medium.com/s2wblog/rustdoor-and-gatedoor-a-new-pair-of-weapons-disguised-as-legitimate-software-by-suspected-34c94e558b40"
    filetypes   = "macho"

  strings:
    $cfg_daemonize      = { 64 61 65 6D 6F 6E 69 7A 65 }  // suppress: text_as_hex
    $cfg_cron           = { 63 68 65 63 6B 5F 63 72 6F 6E 5F 61 73 6B 65 64 }  // suppress: text_as_hex
    $cfg_lock_in_cron   = { 6C 6F 63 6B 5F 69 6E 5F 63 72 6F 6E }  // suppress: text_as_hex
    $cfg_lock_in_dock   = { 6C 6F 63 6B 5F 69 6E 5F 64 6F 63 6B }  // suppress: text_as_hex
    $cfg_lock_in_launch = { 6C 6F 63 6B 5F 69 6E 5F 6C 61 75 6E 63 68 }  // suppress: text_as_hex
    $cfg_copy_files     = { 63 6F 70 79 5F 66 69 6C 65 73 }  // suppress: text_as_hex

  condition:
    filesize > 1MB and filesize < 10MB and 4 of them
}

// Source: chainguard-dev/malcontent rules/malware/family/applejeus.yara @ 8cf14e8e27b2 - licence: Apache-2.0
rule apple_jeus: critical macos {
  meta:
    description = "AppleJeus cryptocurrency malware"
    ref         = "https://www.cisa.gov/news-events/cybersecurity-advisories/aa21-048a"
    filetypes   = "macho"

  strings:
    $boundary = "multipart/form-data;boundary=jeus"

  condition:
    filesize < 200KB and any of them
}

// Source: chainguard-dev/malcontent rules/malware/family/beaver_tail.yara @ 8cf14e8e27b2 - licence: Apache-2.0
// Note: cross-platform rule (ELF and Mach-O)
rule beaver_tail: critical macos {
  meta:
    description = "Beaver Tail Infostealer"

    filetypes = "elf,macho"
    ref       = "https://objective-see.org/blog/blog_0x7A.html"

  strings:
    $pdown      = "/pdown" fullword
    $upload     = "Upload LDB Finshed"
    $download   = "Download Python Success!" fullword
    $uploads    = "/uploads"
    $python     = "/.pyp/python.exe"
    $multi_file = "name=\"multi_file\""
    $client_99  = "/client/99"
    $keychain   = "logkc_db" fullword
    $format     = "%1_%2_%3_%4_%5" fullword
    $ldb        = "*.ldb" fullword
    $f_down     = "pDownFinished" fullword
    $f_up       = "upLDBFinished" fullword
    $f_browser  = "setBaseBrowserUrl" fullword
    $f_client   = "clientDownFinished" fullword

  condition:
    filesize < 2MB and 3 of them
}

// Source: chainguard-dev/malcontent rules/malware/family/clapzok.yara @ 8cf14e8e27b2 - licence: Apache-2.0
// Note: private helper used by clapzok_macho
private rule is_macho {
  condition:
    (uint32(0) == 4277009102 or uint32(0) == 3472551422 or uint32(0) == 4277009103 or uint32(0) == 3489328638 or uint32(0) == 3405691582 or uint32(0) == 3199925962 or uint32(0) == 3405691583 or uint32(0) == 3216703178)
}

// Source: chainguard-dev/malcontent rules/malware/family/clapzok.yara @ 8cf14e8e27b2 - licence: Apache-2.0
rule clapzok_macho: critical {
  meta:
    description = "likely infected with Clapzok"
    ref         = "https://www.virusbulletin.com/virusbulletin/2013/06/multiplatform-madness"
    filetypes   = "macho"

  strings:
    $ref = "SfcIsFileProtected"

  condition:
    filesize < 10MB and is_macho and $ref in (filesize - 2200..filesize - 100)
}
